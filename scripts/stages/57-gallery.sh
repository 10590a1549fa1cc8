#!/usr/bin/env bash
# exifac html in a real browser. The project's own photos (drawn and encoded by
# exifac_make_photos, Exif blocks from the fixture builder) make a gallery, which headless
# Chromium opens from disk: the tree's counts are exifac --tree's, a camera's grid holds exactly
# its photos with every thumbnail loaded, a photo's page shows its record, hostile texts show as
# text and run nothing, and the console stays free of errors. Screenshots of the tree, a grid and
# a photo land in build/gallery/screenshots.
# packages: chromium chromium-driver python3-selenium fonts-noto-cjk
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib.sh
EXIFAC_WERROR=ON build_targets build/release "exifac exifac_host exifac_make_photos" \
  -DCMAKE_BUILD_TYPE=Release
bin=build/release/bin
work=build/gallery
rm -rf "$work"
mkdir -p "$work"
"$bin/exifac_make_photos" set "$work/photos"
"$bin/exifac" html -o "$work/site" "$work/photos"
/usr/bin/python3 -B host/gallery/tests/browser_test.py "$bin/exifac" "$work/photos" \
  "$work/site" "$work/screenshots"
echo "screenshots: $(ls "$work/screenshots" | tr '\n' ' ')"
