#!/usr/bin/env bash
# The unit and corpus suite and the memory-exhaustion suite once under valgrind memcheck: no
# error and no definite or indirect leak.
# packages: valgrind
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib.sh
build_targets build/valgrind "exifac_tests exifac_exhaustion_tests" -DCMAKE_BUILD_TYPE=RelWithDebInfo
for program in exifac_tests exifac_exhaustion_tests; do
  echo "valgrind: $program"
  valgrind -q --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite,indirect \
    --show-leak-kinds=definite,indirect "build/valgrind/bin/$program" --gtest_brief=1
done
