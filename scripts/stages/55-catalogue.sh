#!/usr/bin/env bash
# The catalogue (exifac index, find, tree) end to end, warnings as errors: changes read and
# removed, roots that cannot be trusted held back whole, a link put in place of a folder as the
# walk opens it (a preloaded shim) and galleries passed over, --check and --repair, the upgrade
# of a schema 1 catalogue, kill -9 right after a committed batch, readers and a second index
# beside an index, a small full file system (a tmpfs mounted as root), files that are no
# catalogue, links put beside the catalogue (its lock, journal, WAL), hostile paths and texts,
# catalogues damaged by hand (exit 2 naming the table and row, no memory sized by an id), readers
# that cannot write the catalogue's folder (dropped to nobody), the corpus's tree and records
# against the tool's, searches on the corpus against exiftool's answers and docs/search.md, one
# table of conditions against a catalogue and against the records, and seeded random sequences of
# changes and indexes (some killed) held to a model of the catalogue.
# packages: sqlite3 libimage-exiftool-perl
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib.sh
EXIFAC_WERROR=ON build_targets build/release "exifac exifac_host fake_plugin swap_folder host_condition_table_test" \
  -DCMAKE_BUILD_TYPE=Release
# The model-based test's whole campaign, 120 s of sequences on one core under CI=true, in one
# process a core: as many sequences, in that time shared among the cores. EXIFAC_MODEL_SECONDS,
# where it is set, is the time itself.
export EXIFAC_MODEL_JOBS=${EXIFAC_MODEL_JOBS:-$(nproc)}
seconds=$(model_seconds 120)
[ -n "${EXIFAC_MODEL_SECONDS:-}" ] ||
  export EXIFAC_MODEL_SECONDS=$(((seconds + EXIFAC_MODEL_JOBS - 1) / EXIFAC_MODEL_JOBS))
ctest --test-dir build/release --output-on-failure -j "$(nproc)" -L catalogue
