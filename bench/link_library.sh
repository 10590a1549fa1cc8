#!/usr/bin/env bash
# Builds a large library for memory and time measurements of the reading commands: FOLDERS
# folders (default 1150, 101,200 paths) of hard links to the real corpus's 88 files, side by side, in ten
# folders of folders. Hard links take almost no disk, so a million paths fit anywhere /tmp is.
# Usage: bench/link_library.sh DEST [FOLDERS]
set -euo pipefail
dest=$1
folders=${2:-1150}
corpus=${EXIFAC_CORPUS:-$(cd "$(dirname "$0")/.." && pwd)/../shared/corpus}/real
mapfile -t files < <(find "$corpus" -type f | sort)
mkdir -p "$dest"
for ((f = 0; f < folders; ++f)); do
  folder=$dest/$((f % 10))/$(printf '%07d' "$f")
  [ -d "$folder" ] && continue
  mkdir -p "$folder"
  ln "${files[@]}" "$folder"/
done
