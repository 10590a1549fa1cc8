#!/usr/bin/env bash
# The same bytes from every build. Four builds describe one set of files, in path and in memory
# mode, and must print byte for byte the same `exifac --raw` text: x86-64 Linux; 32-bit x86 Linux
# under qemu-i386-static; the 64-bit Windows DLL and tool under wine64; and the product, the
# 32-bit DLL, run under CPU emulation by scripts/run-dll32.sh. The set: the real and adversarial
# corpora (where they are), the files that reach each of the request's budgets, and
# EXIFAC_GENERATED_FILES (3000) files with values of every kind.
# packages: g++-multilib qemu-user-static g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine64 googletest python3-unicorn python3-pefile
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib.sh
started=$SECONDS

# The trees of the earlier stages with their options (the 32-bit Linux one with its tool too);
# only the library and the tool are built here, and the writer of the files at the budgets.
build() {
  local dir=$1 targets=$2
  shift 2
  EXIFAC_WERROR=ON build_targets "$dir" "$targets" --no-warn-unused-cli -DCMAKE_BUILD_TYPE=Release \
    "$@" >/dev/null
}
echo "--- builds"
gtest=-DEXIFAC_GTEST_SOURCE=/usr/src/googletest
build build/release "exifac exifac_host exifac_write_budget_files"
build build/linux32 "exifac exifac_host" -DCMAKE_TOOLCHAIN_FILE=cmake/linux-i686.cmake "$gtest" \
  -DEXIFAC_HOST=ON
build build/win64 "exifac exifac_host" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake "$gtest"
build build/win32 exifac -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DEXIFAC_TESTS=OFF \
  -DEXIFAC_HOST=OFF
echo "built in $((SECONDS - started)) s"

echo "--- the emulated Windows process"
/usr/bin/python3 -B tests/dll32/runner_test.py build/win32/bin/exifac.dll samples/sample.jpg

echo "--- the files"
folders=()
if have_corpus "the generated files alone are compared"; then
  folders=("$(corpus_from_root)/real" "$(corpus_from_root)/adversarial")
fi
out=build/same-bytes
rm -rf "$out"
mkdir -p "$out"
/usr/bin/python3 -B tests/same_bytes/generate_files.py "$out/files" \
  "${EXIFAC_GENERATED_FILES:-3000}"
build/release/bin/exifac_write_budget_files "$out/files"
# Batches that fit a Windows command line (32767 characters).
find "${folders[@]}" "$out/files" -type f | LC_ALL=C sort |
  awk -v folder="$out" '{
    if (length_ + length($0) + 3 > 30000) { n++; length_ = 0 }
    length_ += length($0) + 3
    print > sprintf("%s/batch-%03d.list", folder, n)
  }'
batches=("$out"/batch-*.list)
count=$(cat "${batches[@]}" | wc -l)
echo "$count files in ${#batches[@]} batches"

export WINEPREFIX=$PWD/build/win64/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT
/usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1

builds=(linux-x86-64 linux-i386 windows-x86-64 windows-i386-dll)
describe() {
  case $1 in
    linux-x86-64) shift && build/release/bin/exifac --raw "$@" ;;
    linux-i386) shift && qemu-i386-static build/linux32/bin/exifac --raw "$@" ;;
    windows-x86-64) shift && /usr/lib/wine/wine64 build/win64/bin/exifac.exe --raw "$@" ;;
    windows-i386-dll) shift && scripts/run-dll32.sh "$@" ;;
  esac
}

# Build $1 describes batch $2 in mode $3, its output and errors beside the batch.
describe_batch() {
  local option=()
  [ "$3" = memory ] && option=(--memory)
  mapfile -t files <"$2"
  describe "$1" "${option[@]}" "${files[@]}" >"$2.$1-$3.out" 2>"$2.$1-$3.errors" ||
    echo "$1: exit code $?" >>"$2.$1-$3.errors"
}

# Every build on every batch in both modes, as many runs at a time as there are cores, the
# emulated DLL's (the longest) first, so that no core waits for another build's last batch.
begun=$SECONDS
for name in windows-i386-dll windows-x86-64 linux-i386 linux-x86-64; do
  for mode in path memory; do
    for batch in "${batches[@]}"; do start describe_batch "$name" "$batch" "$mode"; done
  done
done
wait_all
echo "the four builds on the batches in both modes: $((SECONDS - begun)) s"

# Each build's outputs joined with the blank line that one run puts between files.
failed=0
for mode in path memory; do
  for name in "${builds[@]}"; do
    for batch in "${batches[@]}"; do
      [ "$batch" = "${batches[0]}" ] || echo
      cat "$batch.$name-$mode.out"
    done >"$out/$name-$mode.txt"
    cat "${batches[@]/%/.$name-$mode.errors}" >"$out/$name-$mode.errors"
    if [ -s "$out/$name-$mode.errors" ]; then
      echo "$name, $mode mode:" && head -5 "$out/$name-$mode.errors"
      failed=1
    fi
  done
  reference=$out/${builds[0]}-$mode.txt
  for name in "${builds[@]:1}"; do
    if ! cmp -s "$reference" "$out/$name-$mode.txt"; then
      echo "$mode mode: $name differs from ${builds[0]} in" \
        "$(diff "$reference" "$out/$name-$mode.txt" | grep -c '^>') lines, the first:"
      diff "$reference" "$out/$name-$mode.txt" | head -4 | cut -c1-300 || true
      failed=1
    fi
  done
  [ "$failed" -eq 0 ] && echo "$mode mode: $(grep -c '^  attribute:' "$reference") attributes of" \
    "$count files, the same bytes from ${builds[*]}"
done
echo "stage time: $((SECONDS - started)) s"
exit "$failed"
