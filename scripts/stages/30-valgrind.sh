#!/usr/bin/env bash
# The unit and corpus suite and the memory-exhaustion suite once under valgrind memcheck: no
# error and no definite or indirect leak. The release tree's programs, the code as it ships
# (10-unit built them; reports name functions, without source lines). The unit suite runs in one
# shard a core (GoogleTest's sharding), beside the other program: valgrind runs a program on one
# core.
# packages: valgrind
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib.sh
EXIFAC_WERROR=ON build_targets build/release "exifac_tests exifac_exhaustion_tests" \
  -DCMAKE_BUILD_TYPE=Release
mkdir -p build/valgrind

# Runs program $2 (with the environment given after it) under memcheck, its output in
# build/valgrind/$1.log, shown when it ends.
memcheck() {
  local log=build/valgrind/$1.log program=build/release/bin/$2 result=0
  shift 2
  env "$@" valgrind -q --error-exitcode=1 --leak-check=full \
    --errors-for-leak-kinds=definite,indirect --show-leak-kinds=definite,indirect "$program" \
    --gtest_brief=1 >"$log" 2>&1 || result=1
  echo "valgrind: $(basename "$program") $*"
  cat "$log"
  return "$result"
}

start memcheck exhaustion exifac_exhaustion_tests
shards=$(nproc)
for ((shard = 0; shard < shards; shard++)); do
  start memcheck "unit-$shard" exifac_tests GTEST_TOTAL_SHARDS="$shards" GTEST_SHARD_INDEX="$shard"
done
wait_all
