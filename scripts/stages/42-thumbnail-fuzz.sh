#!/usr/bin/env bash
# libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer on the gallery's thumbnailer
# (the bounded frame reader, TurboJPEG's decoding within the limits, area scaling, orientation
# from libexif, encoding): EXIFAC_THUMBNAIL_FUZZ_SECONDS (90 under CI=true, 22 elsewhere) from the
# sample photo and the shared corpus where it is. Findings land in build/fuzz/artifacts.
# packages: clang libclang-rt-14-dev
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib.sh
# The tree of the sanitizers and fuzz stages, with its options.
CC=clang CXX=clang++ build_targets "${ASAN_TREE[0]}" exifac_thumbnail_fuzz "${ASAN_TREE[@]:1}"
# The run's own corpus folder starts with the sample photo; the shared corpus seeds it further.
mkdir -p build/fuzz/thumbnail-corpus build/fuzz/artifacts
cp samples/sample.jpg build/fuzz/thumbnail-corpus/
seeds=()
if have_corpus "the fuzz run starts from the sample photo alone"; then
  seeds=("$EXIFAC_CORPUS/real" "$EXIFAC_CORPUS/adversarial")
fi
log=build/fuzz/thumbnail.log
seconds=$(fuzz_seconds EXIFAC_THUMBNAIL_FUZZ_SECONDS 90)
# As in the fuzz stage: an input that runs for a minute hangs.
limits=(-rss_limit_mb=1024 -malloc_limit_mb=128 -timeout=60)
if ! build/asan/bin/exifac_thumbnail_fuzz "${limits[@]}" -max_len=1048576 \
  -max_total_time="$seconds" -artifact_prefix=build/fuzz/artifacts/ \
  -print_final_stats=1 build/fuzz/thumbnail-corpus "${seeds[@]}" >"$log" 2>&1; then
  tail -n 60 "$log"
  exit 1
fi
grep -E '\sINITED |^Done|^stat::(number_of_executed_units|peak_rss_mb)' "$log" || true
