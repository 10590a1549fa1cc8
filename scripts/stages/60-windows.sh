#!/usr/bin/env bash
# Windows. The product, the 32-bit DLL, is checked here by its export table, imports and code
# (65-same-bytes runs it under CPU emulation). The 64-bit build of the DLL, the host tool, the
# unit suite and the host's text-encoding test (Windows' own code page 932 under Wine) runs under
# wine64, and the tool's output on the real corpus, in path and in memory mode, must be byte for
# byte the Linux build's.
# packages: g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine64 googletest
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib.sh
export EXIFAC_WERROR=ON

echo "--- 32-bit DLL"
build_tree build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release \
  -DEXIFAC_TESTS=OFF -DEXIFAC_HOST=OFF
bash tests/check_dll.sh build/win32/bin/exifac.dll

echo "--- 64-bit build under Wine"
build_tree build/win64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DEXIFAC_GTEST_SOURCE=/usr/src/googletest
export WINEPREFIX=$PWD/build/win64/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT
/usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
ctest --test-dir build/win64 --output-on-failure -j "$(nproc)"
echo "the unit suite, with the Windows file-sharing tests, the host's text encoding and the DLL's exports pass under Wine"

echo "--- the real corpus: Windows and Linux builds"
have_corpus "the outputs on it are not compared" || exit 0
build_tree build/release -DCMAKE_BUILD_TYPE=Release
mapfile -t files < <(find "$(corpus_from_root)/real" -type f | sort)
[ "${#files[@]}" -gt 0 ] || {
  echo "no files in $EXIFAC_CORPUS/real"
  exit 1
}
out=build/win64/corpus
mkdir -p "$out"
failed=0
for mode in path memory; do
  option=()
  [ "$mode" = memory ] && option=(--memory)
  build/release/bin/exifac --raw "${option[@]}" "${files[@]}" >"$out/linux-$mode.txt"
  /usr/lib/wine/wine64 build/win64/bin/exifac.exe --raw "${option[@]}" "${files[@]}" \
    >"$out/windows-$mode.txt"
  if cmp "$out/linux-$mode.txt" "$out/windows-$mode.txt"; then
    echo "$mode mode: ${#files[@]} files, $(grep -c 'attribute:' "$out/linux-$mode.txt") attributes," \
      "the same bytes from Windows and Linux"
  else
    diff "$out/linux-$mode.txt" "$out/windows-$mode.txt" | head -20
    failed=1
  fi
done
exit "$failed"
