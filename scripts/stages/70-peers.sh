#!/usr/bin/env bash
# The values that libexiv2 reads from every real camera file against the plug-in's texts.
# packages: libexiv2-dev
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S . -B build/peers -DEXIFAC_WERROR="${EXIFAC_WERROR:-OFF}" -DEXIFAC_PEER_TESTS=ON >/dev/null
cmake --build build/peers -j "$(nproc)" --target exifac_peer_tests
ctest --test-dir build/peers -R exiv2_peer --output-on-failure
