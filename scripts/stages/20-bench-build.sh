#!/usr/bin/env bash
# The benchmark builds, warnings as errors, and each contender does its job once over the corpus;
# the timed run is scripts/bench.sh, outside the tests.
# packages: libbenchmark-dev libexif-dev libexiv2-dev valgrind
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib.sh
EXIFAC_WERROR=ON build_tree build/bench -DCMAKE_BUILD_TYPE=Release -DEXIFAC_TESTS=OFF \
  -DEXIFAC_BENCH=ON
have_corpus "the contenders are built, not run" || exit 0
bench=build/bench/bin/exifac_corpus_bench
"$bench" --list | grep '^corpus/' | while IFS= read -r name; do
  "$bench" --instructions="$name" >/dev/null
done
echo "benchmark: every corpus contender ran once"
