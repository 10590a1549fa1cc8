#!/usr/bin/env bash
# The shared library exports the nine entry points and nothing else of its own.
set -euo pipefail
expected="acGetAC acGetAttName acGetAttNum acGetCatPath acGetComment acGetRequireOfPIState acGetSummary acGetVersion acReleaseAC"
actual=$(nm -D --defined-only "$1" | awk '{print $3}' | sort | tr '\n' ' ' | sed 's/ $//')
if [ "$actual" != "$expected" ]; then
  echo "exported: $actual"
  echo "expected: $expected"
  exit 1
fi
echo "exports: the nine entry points only"
