#!/usr/bin/env bash
# Every test of the project (unit, corpus, regressions, threads, work bounds, memory exhaustion)
# built with clang under AddressSanitizer and UndefinedBehaviorSanitizer; any report fails.
# packages: clang libclang-rt-14-dev
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib.sh
CC=clang CXX=clang++ build_tree "${ASAN_TREE[@]}"
export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1
EXIFAC_MODEL_SECONDS=$(model_seconds 60) ctest --test-dir build/asan --output-on-failure \
  -j "$(nproc)"
