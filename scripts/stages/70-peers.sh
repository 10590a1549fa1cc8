#!/usr/bin/env bash
# The values that libexiv2 reads from every real camera file against the plug-in's texts.
# packages: libexiv2-dev
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib.sh
have_corpus "the comparison with libexiv2 does not run" || exit 0
build_targets build/peers exifac_peer_tests -DEXIFAC_PEER_TESTS=ON
ctest --test-dir build/peers -R exiv2_peer --output-on-failure
