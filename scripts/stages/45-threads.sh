#!/usr/bin/env bash
# The whole suite, its many-threads corpus test included, under ThreadSanitizer (clang).
# packages: clang libclang-rt-14-dev
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib.sh
CC=clang CXX=clang++ build_tree build/tsan -DEXIFAC_SANITIZE=thread "${SANITIZED_FLAGS[@]}"
# 2^d against MPFR runs no threads and takes long under the sanitizer.
TSAN_OPTIONS=halt_on_error=1 EXIFAC_MODEL_SECONDS=$(model_seconds 60) \
  ctest --test-dir build/tsan --output-on-failure -j "$(nproc)" -E '^exp2[.]'
