#!/usr/bin/env bash
# The values that libexiv2 reads from every real camera file against the plug-in's texts.
# packages: libexiv2-dev
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib.sh
have_corpus "the comparison with libexiv2 does not run" || exit 0
# The release tree, with its options: the plug-in's objects are built there already.
EXIFAC_WERROR=ON build_targets build/release exifac_peer_tests -DCMAKE_BUILD_TYPE=Release \
  -DEXIFAC_PEER_TESTS=ON
ctest --test-dir build/release -R exiv2_peer --output-on-failure
