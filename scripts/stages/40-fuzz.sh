#!/usr/bin/env bash
# libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer (clang): first a replay of every
# file kept in tests/regressions, then a fuzz run seeded with the shared corpus
# (EXIFAC_FUZZ_SECONDS, 240 by default). Findings land in build/fuzz/artifacts.
# packages: clang libclang-rt-14-dev
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib.sh
CC=clang CXX=clang++ build_tree build/fuzz -DEXIFAC_FUZZ=ON -DEXIFAC_TESTS=OFF \
  -DEXIFAC_SANITIZE=address,undefined
fuzzer=build/fuzz/bin/exifac_fuzz
corpus=${EXIFAC_CORPUS:-../shared/corpus}
# Bounded memory: no single allocation above 64 MiB, no run above 1 GiB; no input above 10 s.
limits=(-rss_limit_mb=1024 -malloc_limit_mb=64 -timeout=10)

# Runs the fuzzer with its output in build/fuzz/$1.log; shows the lines that matter, and the end
# of the log when it fails.
run() {
  local log=build/fuzz/$1.log
  shift
  if ! "$fuzzer" "${limits[@]}" "$@" >"$log" 2>&1; then
    tail -n 60 "$log"
    return 1
  fi
  grep -E '^(Executed|#[0-9]+ +DONE|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" || true
}

run replay tests/regressions/*

if [ ! -d "$corpus/real" ]; then
  echo "the corpus is missing at $corpus"
  if [ "${CI:-}" = true ]; then exit 1; fi
  exit 0
fi
mkdir -p build/fuzz/corpus build/fuzz/artifacts
run fuzz -max_len=131072 -max_total_time="${EXIFAC_FUZZ_SECONDS:-240}" -dict=fuzz/exif.dict \
  -artifact_prefix=build/fuzz/artifacts/ -print_final_stats=1 \
  build/fuzz/corpus "$corpus/real" "$corpus/adversarial"
