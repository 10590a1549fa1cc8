#!/usr/bin/env bash
# The Windows DLL as a host sees it: the nine plain names at ordinals 1 to 9, no DLL imported but
# KERNEL32.dll and msvcrt.dll, and on 32-bit x86 the bytes each entry point removes from the
# stack, read from the returns of its code. Prints what it checked; fails on any deviation.
set -euo pipefail
dll=$1

names=(acGetAC acGetAttName acGetAttNum acGetCatPath acGetComment acGetRequireOfPIState
  acGetSummary acGetVersion acReleaseAC)
popped=(8 8 4 8 4 0 0 0 4)
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

headers=$(objdump -p "$dll")
format=$(objdump -f "$dll" | sed -n 's/.*file format //p')
echo "$dll: $format"

# Name -> "ordinal RVA" from the export address table and the name table.
declare -A exported
while read -r name ordinal rva; do
  exported[$name]="$ordinal $rva"
done < <(awk '
  /^Ordinal Base/ { base = $3 }
  /^Export Address Table --/ { section = "addresses"; next }
  /^\[Ordinal\/Name Pointer\] Table/ { section = "names"; next }
  /^$/ { section = "" }
  section == "addresses" && /Export RVA/ { gsub(/[][]/, " "); rva[$1] = $4 }
  section == "names" { gsub(/[][]/, " "); print $2, $1 + base, rva[$1] }
' <<<"$headers")

if [ "${#exported[@]}" -ne "${#names[@]}" ]; then
  fail "${#exported[@]} exports, expected ${#names[@]}: ${!exported[*]}"
fi
for i in "${!names[@]}"; do
  read -r ordinal _ <<<"${exported[${names[$i]}]:-none none}"
  if [ "$ordinal" = "$((i + 1))" ]; then
    echo "export ${names[$i]} at ordinal $ordinal"
  else
    fail "export ${names[$i]} at ordinal $ordinal, expected $((i + 1))"
  fi
done

imports=$(sed -n 's/^\s*DLL Name: //p' <<<"$headers" | sort | tr '\n' ' ' | sed 's/ $//')
if [ "$imports" = "KERNEL32.dll msvcrt.dll" ]; then
  echo "imports: $imports"
else
  fail "imports: $imports, expected KERNEL32.dll msvcrt.dll"
fi

# The stack bytes of the returns in the function at `address`, one per line: all returns up to the
# next symbol, or the first return when the DLL has no symbols. A function with no return of its
# own that jumps on (a thunk) is followed.
returns_at() {
  local address=$1 depth=${2:-0}
  local code
  code=$(objdump -d --no-show-raw-insn --start-address="$address" \
    --stop-address=$((address + 4096)) "$dll" | awk -F'\t' '
      /^[0-9a-f]+ <[^.].*>:$/ { done = named++ }
      done { next }
      $2 ~ /^(repz )?ret/ { n = split($2, f, "$"); print (n > 1 ? f[2] : 0); found = 1 }
      found && !named { done = 1 }
      $2 ~ /^jmp +(0x)?[0-9a-f]+/ { split($2, f, " +"); jump = f[2] }
      END { if (!found && jump != "") print "jump " (jump ~ /^0x/ ? "" : "0x") jump }')
  if [[ $code == jump* ]]; then
    [ "$depth" -lt 4 ] && returns_at "${code#jump }" $((depth + 1))
  elif [ -n "$code" ]; then
    while read -r bytes; do echo $((bytes)); done <<<"$code"
  fi
}

if [ "$format" = "pei-i386" ]; then
  image_base=$((0x$(awk '/^ImageBase/ { print $2 }' <<<"$headers")))
  for i in "${!names[@]}"; do
    read -r _ rva <<<"${exported[${names[$i]}]:-none 0}"
    mapfile -t rets < <(returns_at $((image_base + 0x$rva)) | sort -u)
    if [ "${#rets[@]}" -eq 1 ] && [ "${rets[0]}" = "${popped[$i]}" ]; then
      echo "${names[$i]} removes ${rets[0]} bytes"
    else
      fail "${names[$i]} removes ${rets[*]:-?} bytes, expected ${popped[$i]}"
    fi
  done
fi

[ "$failures" -eq 0 ] || exit 1
