#!/usr/bin/env bash
# Installs what is missing, builds and runs every test stage (or only the stages named; "quick":
# the unit, host, catalogue and gallery tests of build/release alone, for daily use).
# Each stage is a script in scripts/stages/; a line "# packages: ..." in it names its packages.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

# Quick: the model-based catalogue test for a few seconds of its seeds, unless its variable says.
QUICK_STAGES=(10-unit 55-catalogue)
if [ "${1:-}" = quick ]; then
  set -- "${QUICK_STAGES[@]}"
  export EXIFAC_MODEL_SECONDS=${EXIFAC_MODEL_SECONDS:-5}
fi
stages=()
if [ $# -gt 0 ]; then
  for name in "$@"; do stages+=(scripts/stages/*"$name"*.sh); done
else
  stages=(scripts/stages/*.sh)
fi

packages=("${BASE_PACKAGES[@]}")
for s in "${stages[@]}"; do
  read -r -a more <<<"$(sed -n 's/^# packages: //p' "$s" | tr '\n' ' ')"
  packages+=("${more[@]}")
done
install_packages "${packages[@]}"

# Each stage's build seconds (summed by lib.sh's build_tree) land in this file.
EXIFAC_BUILD_TIMES=$(mktemp)
export EXIFAC_BUILD_TIMES
trap 'rm -f "$EXIFAC_BUILD_TIMES"' EXIT
passed=0
failed=0
table=()
for s in "${stages[@]}"; do
  name=$(basename "$s" .sh)
  echo "=== stage $name"
  : >"$EXIFAC_BUILD_TIMES"
  start=$SECONDS
  if bash "$s"; then result=passed && passed=$((passed + 1)); else result=FAILED && failed=$((failed + 1)); fi
  total=$((SECONDS - start))
  build=$(awk '{ s += $1 } END { print s + 0 }' "$EXIFAC_BUILD_TIMES")
  echo "=== stage $name $result in $total s (build $build s, tests $((total - build)) s)"
  table+=("$(printf '%-20s %-7s %7s %7s %7s' "$name" "$result" "$build" "$((total - build))" "$total")")
done
printf '%-20s %-7s %7s %7s %7s\n' stage result build tests total
printf '%s\n' "${table[@]}"
printf '%-20s %-7s %7s %7s %7s\n' all "" "" "" "$SECONDS"
echo "stages: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
