#!/usr/bin/env bash
# Installs what is missing, builds the benchmark and runs it: time per file of every contender
# with its ratio to the plug-in (arguments go to Google Benchmark, e.g. --benchmark_filter=corpus),
# or with --instructions, instructions per file of each benchmark under callgrind (an argument
# after it keeps the benchmarks whose name contains it), or with --host, the exifac tool on
# 10,000 warm files, one thread against the default number, beside exiftool where installed
# (arguments after it go to bench/host_bench.py, e.g. --rounds 9), or with --catalogue, exifac
# index, find and tree on 100,000 files against exifac -r --json (arguments after it go to
# bench/catalogue_bench.py, e.g. --files 10000 or --no-cold), or with --gallery, exifac html's
# thumbnails a second on the corpus and on camera-sized photos against decoding them whole, and a
# rerun that must make none, the costliest files and the peak memory of many at once, then
# exifac html -j 1 against vipsthumbnail (its CPU and peak memory, round by round), an unchanged
# rerun of some 2,000 photos and the disk a photo takes (arguments after it go to
# bench/gallery_bench.py, e.g. --camera 16, --only vips rerun, or --before BIN for ratios to
# another build).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

if [ "${1:-}" = "--host" ]; then
  install_packages "${BASE_PACKAGES[@]}"
  EXIFAC_WERROR=ON build_tree build/release -DCMAKE_BUILD_TYPE=Release
  exec python3 bench/host_bench.py build/release/bin/exifac "${@:2}"
fi

if [ "${1:-}" = "--catalogue" ]; then
  install_packages "${BASE_PACKAGES[@]}" strace time
  EXIFAC_WERROR=ON build_targets build/release "exifac exifac_host" -DCMAKE_BUILD_TYPE=Release
  exec python3 bench/catalogue_bench.py build/release/bin/exifac "${@:2}"
fi

if [ "${1:-}" = "--gallery" ]; then
  install_packages "${BASE_PACKAGES[@]}" libvips-tools
  EXIFAC_WERROR=ON build_targets build/release \
    "exifac exifac_host exifac_make_photos exifac_gallery_bench" -DCMAKE_BUILD_TYPE=Release
  exec python3 bench/gallery_bench.py build/release/bin "${@:2}"
fi

install_packages "${BASE_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"
build_tree build/bench -DCMAKE_BUILD_TYPE=Release -DEXIFAC_TESTS=OFF -DEXIFAC_BENCH=ON
bench=build/bench/bin/exifac_corpus_bench

if [ "${1:-}" != "--instructions" ]; then
  exec "$bench" "$@"
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
printf '%-36s %16s %10s\n' benchmark "instr per file" "x plugin"
declare -A perFile
while IFS= read -r name; do
  case "$name" in *"${2:-}"*) ;; *) continue ;; esac
  files=$(valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out/cg" \
    "$bench" --instructions="$name" 2>/dev/null | sed -n 's/^files //p')
  total=$(sed -n 's/^totals: //p' "$out/cg")
  perFile[$name]=$((total / files))
  plugin="${name%%/*}/plugin/${name##*/}"
  ratio=$(awk -v a="${perFile[$name]}" -v b="${perFile[$plugin]:-0}" \
    'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "-" }')
  printf '%-36s %16d %10s\n' "$name" "${perFile[$name]}" "$ratio"
done < <("$bench" --list)
