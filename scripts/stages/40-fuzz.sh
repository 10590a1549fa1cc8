#!/usr/bin/env bash
# libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer (clang), two targets: the memory
# mode with the whole record read, and both modes on the same bytes, which must agree. First a
# replay of every file kept in tests/regressions, then fuzz runs (EXIFAC_FUZZ_SECONDS in all, 240
# under CI=true and 60 elsewhere by default: three quarters to the first target) that start from
# the standing corpus of each target in fuzz/corpus, with the shared corpus as further seeds where
# it is. The catalogue's readers on crafted catalogues for EXIFAC_CATALOGUE_FUZZ_SECONDS (60 under
# CI=true, 15 elsewhere) from their own corpus. The gallery's thumbnailer (the bounded frame
# reader, TurboJPEG's decoding within the limits, area scaling, orientation from libexif,
# encoding) for EXIFAC_THUMBNAIL_FUZZ_SECONDS (90 under CI=true, 22 elsewhere) from the sample
# photo and the shared corpus where it is. The runs share the cores, one a core, each for its own
# seconds: on two cores the first target beside the other three in turn.
# What they add stays in build/fuzz/TARGET-corpus; findings land in build/fuzz/artifacts.
# packages: clang libclang-rt-14-dev
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib.sh
# The sanitizers stage's tree: the fuzz targets alone are built here.
CC=clang CXX=clang++ build_targets "${ASAN_TREE[0]}" \
  "exifac_fuzz exifac_modes_fuzz exifac_catalogue_fuzz exifac_thumbnail_fuzz exifac_fuzz_seeds" \
  "${ASAN_TREE[@]:1}"
mkdir -p build/fuzz/artifacts

# Runs fuzz target $1 with its output in build/fuzz/$2.log; shows the lines that matter, or the
# end of the log when it fails. Options given override the limits.
run() {
  local fuzzer=build/asan/bin/$1 name=$2 log=build/fuzz/$2.log
  shift 2
  if ! "$fuzzer" "${FUZZ_LIMITS[@]}" "$@" >"$log" 2>&1; then
    tail -n 60 "$log"
    return 1
  fi
  echo "$name:"
  grep -E '\sINITED |^(Executed|Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" ||
    true
}

for target in exifac_fuzz exifac_modes_fuzz; do
  run "$target" "$target-replay" tests/regressions/*
done

seeds=()
if have_corpus "the fuzz runs start from fuzz/corpus and the sample photo alone"; then
  seeds=("$EXIFAC_CORPUS/real" "$EXIFAC_CORPUS/adversarial")
fi
seconds=$(fuzz_seconds EXIFAC_FUZZ_SECONDS 240)
for target in exifac_fuzz exifac_modes_fuzz; do
  if [ "$target" = exifac_fuzz ]; then share=$((seconds - seconds / 4)); else share=$((seconds / 4)); fi
  mkdir -p "build/fuzz/$target-corpus"
  start run "$target" "$target" -max_len=131072 -max_total_time="$share" -dict=fuzz/exif.dict \
    -artifact_prefix=build/fuzz/artifacts/ -print_final_stats=1 \
    "build/fuzz/$target-corpus" "fuzz/corpus/$target" "${seeds[@]}"
done

# The catalogue's inputs are lists of edits, far shorter than a photo; the plug-in's seeds are
# no use to it.
target=exifac_catalogue_fuzz
mkdir -p "build/fuzz/$target-corpus"
start run "$target" "$target" -max_len=4096 \
  -max_total_time="$(fuzz_seconds EXIFAC_CATALOGUE_FUZZ_SECONDS 60)" \
  -artifact_prefix=build/fuzz/artifacts/ -print_final_stats=1 "build/fuzz/$target-corpus" \
  "fuzz/corpus/$target"

# The thumbnailer's own corpus folder starts with the sample photo; it decodes whole photos, so
# twice the plug-in's allocation bound.
mkdir -p build/fuzz/thumbnail-corpus
cp samples/sample.jpg build/fuzz/thumbnail-corpus/
start run exifac_thumbnail_fuzz thumbnail -malloc_limit_mb=128 -max_len=1048576 \
  -max_total_time="$(fuzz_seconds EXIFAC_THUMBNAIL_FUZZ_SECONDS 90)" \
  -artifact_prefix=build/fuzz/artifacts/ -print_final_stats=1 build/fuzz/thumbnail-corpus \
  "${seeds[@]}"

wait_all
