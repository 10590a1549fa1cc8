#!/usr/bin/env bash
# Installs what is missing, builds and runs every test stage (or only the stages named).
# Each stage is a script in scripts/stages/; a line "# packages: ..." in it names its packages.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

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

passed=0
failed=0
for s in "${stages[@]}"; do
  echo "=== stage $(basename "$s" .sh)"
  start=$SECONDS
  if bash "$s"; then
    passed=$((passed + 1))
    echo "=== stage $(basename "$s" .sh) passed in $((SECONDS - start)) s"
  else
    failed=$((failed + 1))
    echo "=== stage $(basename "$s" .sh) FAILED after $((SECONDS - start)) s"
  fi
done
echo "stages: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
