#!/usr/bin/env bash
# Captures every output of the exifac tool that a user sees, byte for byte, so that two builds'
# captures compare with diff -r:
#   scripts/capture_outputs.sh BUILD_DIR OUT_DIR    (BUILD_DIR/bin holds exifac, its plug-in and
#                                                     exifac_make_photos; OUT_DIR must be new or
#                                                     empty)
# Each run NAME leaves NAME.out, NAME.err and NAME.code (the exit code on its own, so that a
# change of code shows apart from one of text). What it runs: the tool's help; each output form
# over the corpus ($EXIFAC_CORPUS/real and adversarial, every file, sorted) and over the photos
# exifac_make_photos writes; an index of both into a catalogue, a second index and --check;
# find and tree with a few conditions; the catalogue's sqlite3 dump; html of the catalogue and
# of plain files, each gallery copied whole; and runs that fail.
#
# Runs in one fixed folder, /tmp/exifac-capture (one capture at a time), with every file's
# modification time set to a fixed one: the catalogue keeps absolute paths and times, and a
# gallery names its pages and thumbnails by digests of them. The tool and plug-in are copied
# into it for the same reason. What still differs from run to run (change times, devices,
# inodes) is set to 0 in a copy of the catalogue before its dump.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 BUILD_DIR OUT_DIR" >&2; exit 2; }
bin=$(realpath "$1")/bin
mkdir -p "$2"
out=$(realpath "$2")
[ -z "$(ls -A "$out")" ] || { echo "$out is not empty" >&2; exit 2; }
corpus=$(cd "$(dirname "$0")/.." && realpath -m "${EXIFAC_CORPUS:-../shared/corpus}")
[ -d "$corpus/real" ] || { echo "no corpus at $corpus (EXIFAC_CORPUS names it)" >&2; exit 2; }

work=/tmp/exifac-capture
exec 9>"$work.lock"
flock 9
rm -rf "$work"
mkdir -p "$work/bin" "$work/corpus"
cp -P "$bin"/exifac "$bin"/libexifac.so* "$work/bin/"
cp -R "$corpus/real" "$corpus/adversarial" "$work/corpus/"
"$bin/exifac_make_photos" set "$work/photos"
find "$work" -exec touch -h -d @1600000000 {} +
cd "$work"
export TZ=UTC LC_ALL=C.UTF-8
exifac="$work/bin/exifac"

# run NAME COMMAND...: the command's output, errors and exit code as OUT_DIR/NAME.*
run() {
  local name=$1
  shift
  mkdir -p "$(dirname "$out/$name")"
  local code=0
  "$@" >"$out/$name.out" 2>"$out/$name.err" || code=$?
  echo "$code" >"$out/$name.code"
}

# The tool's help and the plug-in it shows.
run help/exifac "$exifac" --help
run help/version "$exifac" --version
run help/info "$exifac" --info
for command in index find tree html; do run "help/$command" "$exifac" "$command" --help; done

# Each output form over a sorted list of files, paths relative to the fixed folder.
find corpus -type f -print0 | LC_ALL=C sort -z >corpus.list
find photos -type f -print0 | LC_ALL=C sort -z >photos.list
forms=(text: raw:--raw json:--json csv:--csv tree:--tree tree-raw:"--tree --raw"
  memory:--memory records-only:"--json -q")
for set in corpus photos; do
  for form in "${forms[@]}"; do
    # shellcheck disable=SC2086 # a form's flags split into arguments
    run "tool/$set.${form%%:*}" "$exifac" -j 4 ${form#*:} --files-from "$set.list" -0
  done
done

# The catalogue: a first index, one that finds nothing changed, and its check.
db=catalogue.db
run catalogue/index "$exifac" index --db "$db" -j 4 -r photos corpus/real corpus/adversarial
run catalogue/index-again "$exifac" index --db "$db" -j 4
run catalogue/check "$exifac" index --db "$db" --check
conditions=(
  "camera:Exif\\カメラ名=Canon EOS 40D"
  "iso:Exif\\ISO感度>=1600"
  "canon:Exif\\カメラ名~canon"
  "year:Exif\\撮影時刻\\年<2010"
  "aperture:Exif\\絞り値"
  "none:Exif\\カメラ名=no such camera"
)
run catalogue/find-all "$exifac" find --db "$db"
run catalogue/tree-all "$exifac" tree --db "$db"
run catalogue/tree-all-raw "$exifac" tree --db "$db" --raw
for condition in "${conditions[@]}"; do
  name=${condition%%:*}
  run "catalogue/find-$name" "$exifac" find --db "$db" "${condition#*:}"
  run "catalogue/tree-$name" "$exifac" tree --db "$db" "${condition#*:}"
done
for form in json:--json csv:--csv null:-0; do
  run "catalogue/find-canon-${form%%:*}" "$exifac" find --db "$db" "${form#*:}" \
    "Exif\\カメラ名~canon"
done
run catalogue/find-two "$exifac" find --db "$db" "Exif\\カメラ名~canon" "Exif\\ISO感度>=400"

# The dump, from a copy whose machine-dependent columns are 0.
sqlite3 "$db" ".backup dump.db"
sqlite3 dump.db "UPDATE file SET ctime_ns = 0, device = 0, inode = 0;
  UPDATE folder SET device = 0; UPDATE root SET device = 0;"
sqlite3 dump.db .dump >"$out/catalogue/dump.sql"

# Galleries: the catalogue's, a rerun that keeps its thumbnails, and one of plain files.
run gallery/html "$exifac" html -j 4 -o gallery --db "$db"
cp -R gallery "$out/gallery/site"
run gallery/html-again "$exifac" html -j 4 -o gallery --db "$db"
run gallery/html-files "$exifac" html -j 4 -o plain -r photos corpus/real
cp -R plain "$out/gallery/plain"
run gallery/html-where "$exifac" html -j 4 -o where --db "$db" --where "Exif\\カメラ名~canon"
cp -R where "$out/gallery/where"

# Runs that fail.
run errors/missing-file "$exifac" missing.jpg
run errors/no-file "$exifac"
run errors/two-forms "$exifac" --json --csv photos
run errors/bad-jobs "$exifac" -j 0 photos
run errors/bad-plugin "$exifac" --plugin missing.so photos
run errors/find-no-db "$exifac" find --db none.db
run errors/tree-no-db "$exifac" tree --db none.db
run errors/html-no-db "$exifac" html -o none --db none.db
run errors/bad-condition "$exifac" find --db "$db" "=Canon EOS 40D"
run errors/index-missing-root "$exifac" index --db missing.db missing-root
run errors/not-a-catalogue "$exifac" find --db photos/kyoto-001.jpg
run errors/not-a-gallery "$exifac" html -o photos --db "$db"
run errors/unknown-command-option "$exifac" find --no-such-option

cd /
rm -rf "$work"
