#!/usr/bin/env bash
# The library as others get it. The packages of scripts/package.sh; the Debian package's tree
# installed to a temporary prefix, where the installed tool finds the installed plug-in with no
# library path set; programs outside the project read the sample through acGetAC, built against
# the prefix with find_package (shared and static) and pkg-config, and against the source tree
# with add_subdirectory, and give the tool's attributes. The Debian package holds what it should
# and lintian reports no error; the zip holds the DLL, without debug sections and passing the
# export, ordinal, stack and import checks, its export list, the header, the README and the
# licence.
# packages: dpkg-dev lintian g++-mingw-w64-i686 unzip
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib.sh
export EXIFAC_WERROR=ON
sample=$PWD/samples/sample.jpg
work=$PWD/build/install
rm -rf "$work"
mkdir -p "$work"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The plug-in that tool $1 loads by itself, with no library path set.
loaded_plugin() {
  env -u LD_LIBRARY_PATH "$1" --info | sed -n 's/^plug-in: *//p' || true
}

bash scripts/package.sh
version=$(sed -n 's/^project(exifac VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb=build/exifac_${version}_$(dpkg --print-architecture).deb
zip=build/exifac-$version-win32.zip

echo "--- installed to a temporary prefix"
prefix=$work/prefix
cmake --install build/package-deb --prefix "$prefix" >/dev/null
tool=$prefix/bin/exifac
library=$(loaded_plugin "$tool")
[[ $library == "$prefix"/lib/*/libexifac.so.0 ]] || fail "the installed tool loaded $library"
echo "the installed tool loads $library"
expected=$(env -u LD_LIBRARY_PATH "$tool" --raw "$sample" | sed -n 's/^  attribute: //p')
[ -n "$expected" ] || fail "the installed tool gives no attribute for the sample"

# Runs consumer program $1 on the sample; its attributes must be the tool's.
check_consumer() {
  if [ "$("$1" "$sample")" = "$expected" ]; then
    echo "$(basename "$1"): $(wc -l <<<"$expected") attributes, as the tool gives"
  else
    fail "$1 gives other attributes than the tool"
  fi
}

consumer=tests/consumer
cmake -S "$consumer" -B "$work/find-package" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/find-package" >/dev/null
cmake -S "$consumer" -B "$work/subdirectory" -DEXIFAC_SOURCE="$PWD" >/dev/null
cmake --build "$work/subdirectory" -j "$(nproc)" >/dev/null
for tree in find-package subdirectory; do
  echo "$tree:"
  check_consumer "$work/$tree/read_sample_exifac"
  check_consumer "$work/$tree/read_sample_exifac_static"
done
pc_dir=$(dirname "$(find "$prefix" -name exifac.pc)")
export PKG_CONFIG_PATH=$pc_dir
read -r -a flags <<<"$(pkg-config --cflags --libs exifac)"
cc -Wall -Wextra -Wpedantic -Werror -o "$work/read_sample_pkg_config" "$consumer/read_sample.c" \
  "${flags[@]}" -Wl,-rpath,"$(pkg-config --variable=libdir exifac)"
echo "pkg-config:"
check_consumer "$work/read_sample_pkg_config"

echo "--- the Debian package: $deb"
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
lib=./usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)
for file in ./usr/bin/exifac ./usr/include/exifac.h "$lib/libexifac.so.$version" \
  "$lib/libexifac.so.0" "$lib/libexifac.so" "$lib/libexifac.a" "$lib/pkgconfig/exifac.pc" \
  "$lib/cmake/exifac/exifacConfig.cmake" "$lib/cmake/exifac/exifacConfigVersion.cmake" \
  "$lib/cmake/exifac/exifacTargets.cmake" ./usr/share/man/man1/exifac.1.gz \
  ./usr/share/doc/exifac/copyright ./usr/share/doc/exifac/changelog.gz; do
  grep -qxF "$file" <<<"$contents" || fail "$deb lacks $file"
done
echo "$(wc -l <<<"$contents") entries: the library, header, CMake and pkg-config files, tool and" \
  "manual page among them"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
changelog=$(dpkg-parsechangelog -l docs/changelog -S Version)
[ "$changelog" = "$version" ] || fail "docs/changelog's latest version is $changelog, not $version"
lintian_report=$(lintian "$deb" 2>&1 || true)
if grep -q '^E:' <<<"$lintian_report"; then
  fail "lintian:"
  grep '^E:' <<<"$lintian_report"
else
  echo "lintian: no error ($(grep -c '^W:' <<<"$lintian_report" || true) warnings)"
fi
# Unpacked anywhere, the package's tool loads the package's library.
dpkg-deb -x "$deb" "$work/deb"
library=$(loaded_plugin "$work/deb/usr/bin/exifac")
[ "$library" = "$work/deb${lib#.}/libexifac.so.0" ] ||
  fail "the unpacked package's tool loaded $library"

echo "--- the Windows zip: $zip"
listed=$(unzip -Z1 "$zip" | LC_ALL=C sort | tr '\n' ' ')
[ "$listed" = "LICENSE.txt README.txt exifac.def exifac.dll exifac.h " ] || fail "$zip holds $listed"
unzip -q "$zip" -d "$work/zip"
dll=$work/zip/exifac.dll
if objdump -h "$dll" | grep -q ' \.debug'; then fail "the zipped DLL has debug sections"; fi
bash tests/check_dll.sh "$dll" || fail "the zipped DLL fails its checks"
echo "$(stat -c %s "$dll") bytes, no debug sections"

[ "$failures" -eq 0 ]
