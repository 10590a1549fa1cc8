#!/usr/bin/env bash
# The library, the host tool and every unit, file and corpus test, warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib.sh
EXIFAC_WERROR=ON build_tree build/release -DCMAKE_BUILD_TYPE=Release
ctest --test-dir build/release --output-on-failure -j "$(nproc)"
