#!/usr/bin/env bash
# Installs what is missing and makes the packages with CPack into build/: the Debian package of
# the library, header, CMake and pkg-config files, host tool and manual page, and the Windows zip
# for host authors with the stripped 32-bit DLL, its export list, the header, a README and the
# licence.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
install_packages "${BASE_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"
export EXIFAC_WERROR=${EXIFAC_WERROR:-ON}

build_tree build/package-deb -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DEXIFAC_TESTS=OFF
# The tree and options of the Windows stage's 32-bit DLL: built there already, it is only packed.
build_tree build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release \
  -DEXIFAC_TESTS=OFF -DEXIFAC_HOST=OFF
for tree in build/package-deb build/win32; do
  cpack --config "$tree/CPackConfig.cmake" -B build >/dev/null
done
ls build/*.deb build/*.zip
