#!/bin/sh
# Makes a library of FOLDERS folders (default 1150) that each hold the real corpus's 88 files, so
# 101,200 paths on almost no disk: the first folder holds copies, the others hard links to them.
# Hard links, not copies: the index reads each path as a file of its own, and a million paths cost
# no more room than one. Copies first, so that the library's inodes are its own: a link made to
# the corpus elsewhere changes their change time and would make an unchanged index read them.
# Usage: bench/link_library.sh TARGET [FOLDERS]   (TARGET must not exist; EXIFAC_CORPUS as usual)
set -eu
target=$1
folders=${2:-1150}
corpus=${EXIFAC_CORPUS:-$(dirname "$0")/../../shared/corpus}/real
[ ! -e "$target" ] || { echo "$target exists" >&2; exit 2; }
first=$target/d0000
mkdir -p "$first"
find "$corpus" -type f -exec cp -t "$first" {} +
i=1
while [ "$i" -lt "$folders" ]; do
  folder=$(printf '%s/d%04d' "$target" "$i")
  mkdir -p "$folder"
  ln "$first"/* "$folder"/
  i=$((i + 1))
done
