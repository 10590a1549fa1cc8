#!/usr/bin/env bash
# Grows the standing corpus fuzz/corpus/TARGET of one fuzz target from files of the project's own
# making: the fixtures of the tests (exifac_fuzz_seeds), samples/make_sample.py, the files of
# tests/same_bytes/generate_files.py, tests/regressions and the corpus already committed. The
# target runs RUNS executions (10 million by default) on one core in build/fuzz-campaign/TARGET,
# libFuzzer's working folder; then the committed corpus is replaced by the minimal merge of all it
# found. JOBS processes (1 by default) share the runs and the working folder, each on a core of
# its own. Findings land in build/fuzz-campaign/artifacts; the logs in
# build/fuzz-campaign/TARGET-JOB.log. Needs the tree of stage 40-fuzz in build/asan.
# Usage: fuzz/grow_corpus.sh TARGET [RUNS [JOBS]]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
target=$1 runs=${2:-10000000} jobs=${3:-1}
work=build/fuzz-campaign
seeds=$work/seeds
mkdir -p "$seeds/generated" "$seeds/own" "$work/$target" "$work/artifacts" "fuzz/corpus/$target"
python3 samples/make_sample.py "$seeds/own/sample.jpg"
python3 tests/same_bytes/generate_files.py "$seeds/generated" 3000
build/asan/bin/exifac_fuzz_seeds "$seeds/own"
cp tests/regressions/* "$seeds/own/"

# A quarantine of 16 MiB still holds the blocks of the last few inputs, where a use after free
# would show, and makes the runs three to four times faster than the default 256 MiB, which
# large inputs churn. Shadow cleared by writing it, and freed memory kept rather than given back,
# spare the page faults that large blocks cost each input: a fifth faster again, and no check lost.
# The modes target's file lives in memory where /dev/shm is.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=16:clear_shadow_mmap_threshold=1073741824:allocator_release_to_os_interval_ms=-1}
[ -d /dev/shm ] && export TMPDIR=${TMPDIR:-/dev/shm}
options=(-max_len=131072 "${FUZZ_LIMITS[@]}" -dict=fuzz/exif.dict
  -artifact_prefix="$work/artifacts/")
fuzzer=build/asan/bin/$target
"$fuzzer" "${options[@]}" -merge=1 "$work/$target" "fuzz/corpus/$target" "$seeds/own" \
  "$seeds/generated" >"$work/$target-seed.log" 2>&1
for ((job = 1; job <= jobs; job++)); do
  ("$fuzzer" "${options[@]}" -runs="$((runs / jobs))" -print_final_stats=1 "$work/$target" \
    >"$work/$target-$job.log" 2>&1 || echo "$target stopped early: findings, if any, are in $work/artifacts") &
done
wait
rm -rf "$work/$target-merged"
mkdir "$work/$target-merged"
"$fuzzer" "${options[@]}" -merge=1 "$work/$target-merged" "$work/$target" \
  >"$work/$target-merge.log" 2>&1
rm -rf "fuzz/corpus/$target"
mv "$work/$target-merged" "fuzz/corpus/$target"
grep -E '^(stat::|#[0-9]+ *DONE)' "$work/$target"-[0-9]*.log || true
tail -n 1 "$work/$target-merge.log"
