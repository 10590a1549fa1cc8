#!/usr/bin/env bash
# exifac html in a real browser. The project's own photos (drawn and encoded by
# exifac_make_photos, Exif blocks from the fixture builder) go into a catalogue, whose gallery
# headless Chromium opens three ways, with the same checks: from disk where it was written, from
# a copy elsewhere with the photos' folder renamed away, and from that copy over
# `python3 -m http.server` (127.0.0.1, a port the system picks, stopped at the end). The tree's
# counts are exifac tree's, a camera's grid holds exactly its photos with every thumbnail loaded,
# a photo's page shows its record, hostile texts show as text and run nothing but the keys'
# script. Next, and the arrow keys, walk every photo once in order; Esc returns to the photo's
# cell on its day. After every test the console holds no error and the network log no request
# outside the gallery, no 404 and no failed load. Text contrasts 4.5:1 or more with its
# background in the light and the dark scheme; the dark scheme darkens every page. At 390 x 844
# nothing scrolls sideways, a row holds three cells, prev, up and next are 44 px or more each
# way, and every picture's width and height are its natural size. Screenshots (tree, grid,
# photo; phone and dark) land in build/gallery/screenshots.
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
photos=$(realpath "$work/photos")
"$bin/exifac" index --db "$work/catalogue.db" -r "$photos"
status=0
"$bin/exifac" html -o "$work/site" --db "$work/catalogue.db" || status=$?
test "$status" -eq 1  # the gallery written, not-a-photo.jpg not shown
/usr/bin/python3 -B host/gallery/tests/browser_test.py "$bin/exifac" "$photos" "$work/site" \
  "$work/screenshots" "$work/catalogue.db"
echo "screenshots: $(ls "$work/screenshots" | tr '\n' ' ')"
