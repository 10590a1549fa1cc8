#!/usr/bin/env bash
# Prints what `exifac --raw [--memory] FILE...` prints, from the 32-bit DLL run under CPU
# emulation (tests/dll32/): DLL=path overrides build/win32/bin/exifac.dll.
# Needs the Debian packages python3-unicorn and python3-pefile.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
exec /usr/bin/python3 -B "$root/tests/dll32/run_dll32.py" \
  "${DLL:-$root/build/win32/bin/exifac.dll}" "$@"
