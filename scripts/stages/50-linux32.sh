#!/usr/bin/env bash
# The whole unit suite, corpus included, as a 32-bit x86 Linux program (-m32 -msse2 -mfpmath=sse,
# GoogleTest built from source). This kernel runs no 32-bit program itself: qemu-i386 runs them.
# packages: g++-multilib qemu-user-static googletest
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib.sh
EXIFAC_WERROR=ON build_tree build/linux32 -DCMAKE_TOOLCHAIN_FILE=cmake/linux-i686.cmake \
  -DCMAKE_BUILD_TYPE=Release -DEXIFAC_GTEST_SOURCE=/usr/src/googletest -DEXIFAC_HOST=OFF

tests=build/linux32/bin/exifac_tests
header=$(readelf -h "$tests")
grep -q 'Class: *ELF32' <<<"$header" && grep -q 'Machine: *Intel 80386' <<<"$header" || {
  echo "not a 32-bit x86 program:"
  echo "$header"
  exit 1
}
echo "32-bit x86 build: $tests"
# The layout test skips on 64-bit builds; here it must run and pass.
layout=$(qemu-i386-static "$tests" --gtest_filter=EntryPoints.PIStateHasTheHostLayoutOn32BitTargets)
grep -q '^\[       OK \] EntryPoints.PIStateHasTheHostLayoutOn32BitTargets' <<<"$layout" || {
  echo "the PIState layout was not checked on the 32-bit build"
  exit 1
}
echo "PIState offsets 0, 4, 8, 12 and 44 hold on the 32-bit build"
ctest --test-dir build/linux32 --output-on-failure -j "$(nproc)"
