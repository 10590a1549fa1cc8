#!/usr/bin/env bash
# Installs what is missing, builds the release tree (the one the unit stage builds) and runs the
# host tool: `scripts/run.sh [OPTIONS] [FILES_OR_FOLDERS...]`. Options pass through; with no file
# it describes the sample photo. Paths are taken from the folder it is called in.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

(
  cd "$root"
  source scripts/lib.sh
  install_packages "${BASE_PACKAGES[@]}"
  EXIFAC_WERROR=ON build_tree build/release -DCMAKE_BUILD_TYPE=Release
) >&2

args=("$@")
wants_sample=1
for arg in "$@"; do
  case $arg in
    -h | --help | --version | --info | [!-]*) wants_sample=0 ;;
  esac
done
[ "$wants_sample" -eq 1 ] && args+=("$(realpath --relative-to=. "$root/samples/sample.jpg")")
exec "$root/build/release/bin/exifac" "${args[@]}"
