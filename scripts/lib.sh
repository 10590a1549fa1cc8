# Shared by the run and test scripts: package installation and the build.
# shellcheck shell=bash

# Installs the Debian packages that are not there yet (as root, or through sudo).
install_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
}

BASE_PACKAGES=(cmake g++ make pkg-config libgtest-dev libcli11-dev nlohmann-json3-dev libsqlite3-dev
  python3 libturbojpeg0-dev libjpeg62-turbo-dev libexif-dev ccache)

# Every tree compiles through ccache where it is, its cache in build/ (a fresh clone starts cold,
# as CI does). Paths under the checkout hash as relative ones, so that trees with the same flags
# share entries. CMake takes the launchers from the environment for trees configured outside
# build_tree too.
launcher=()
if command -v ccache >/dev/null; then
  CCACHE_BASEDIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  export CCACHE_BASEDIR CCACHE_DIR=$CCACHE_BASEDIR/build/ccache
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

# The shared test corpus: the folder that EXIFAC_CORPUS names, else ../shared/corpus, a relative
# path taken from the project's root. Exported whole, so that every test of a stage reads it.
EXIFAC_CORPUS=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && realpath -m "${EXIFAC_CORPUS:-../shared/corpus}")
export EXIFAC_CORPUS

# True when the corpus is there. Otherwise says in one line that `$1` goes without it and is
# false; under CI=true a missing corpus fails the stage at once.
have_corpus() {
  [ -d "$EXIFAC_CORPUS/real" ] && return 0
  if [ "${CI:-}" = true ]; then
    echo "no corpus at $EXIFAC_CORPUS, and CI needs it (EXIFAC_CORPUS names its folder)"
    exit 1
  fi
  echo "no corpus at $EXIFAC_CORPUS (EXIFAC_CORPUS names its folder): $1"
  return 1
}

# The sanitizer trees' flags (clang): optimised as the other trees, with line tables only, which
# is all a sanitizer's report needs to name files and lines, at a sixth less compile time than
# whole debug information.
SANITIZED_FLAGS=(
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG"
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG"
)

# The one AddressSanitizer and UndefinedBehaviorSanitizer tree (clang) of the tests and the fuzz
# targets: the fuzzer's coverage in every object, which the tests run with as well.
ASAN_TREE=(build/asan -DEXIFAC_FUZZ=ON -DEXIFAC_SANITIZE=address,undefined "${SANITIZED_FLAGS[@]}")

# The model-based catalogue test's seconds: EXIFAC_MODEL_SECONDS where it is set, else $1 under
# CI=true and the test's own 20 s elsewhere. Its whole campaign, 120 s, is 55-catalogue's; under
# a sanitizer 60 s do, its fixed seeds (which run whole, about 40 s there) and random ones.
model_seconds() {
  local seconds=20
  [ "${CI:-}" != true ] || seconds=$1
  echo "${EXIFAC_MODEL_SECONDS:-$seconds}"
}

# Commands side by side, as many at a time as there are cores: `start CMD...` runs one in the
# background once fewer are running; `wait_all` waits for the rest and is false when one failed.
# Each is waited for by its id: `wait -n` loses statuses to any command substitution between.
started_pids=()
start() {
  while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do wait -n || true; done
  "$@" &
  started_pids+=($!)
}
wait_all() {
  local pid failed=0
  for pid in "${started_pids[@]}"; do wait "$pid" || failed=1; done
  started_pids=()
  [ "$failed" -eq 0 ]
}

# libFuzzer's bounds for the plug-in's targets, in the fuzz stage and fuzz/grow_corpus.sh alike: no
# single allocation above 64 MiB, no run above 1 GiB. An input that runs for a minute hangs: the
# slowest take well under a second, on a busy machine too.
FUZZ_LIMITS=(-rss_limit_mb=1024 -malloc_limit_mb=64 -timeout=60)

# The corpus as a path from the project's root, for the Windows tool, which takes an argument that
# begins with a slash for an option.
corpus_from_root() {
  realpath -m --relative-to="$(dirname "${BASH_SOURCE[0]}")/.." "$EXIFAC_CORPUS"
}

# Configures the tree in `$1` with the remaining arguments given to CMake and builds all of it.
build_tree() {
  local dir=$1
  shift
  build_targets "$dir" "" "$@"
}

# The same for only the targets named in `$2` (a space-separated list; empty: all of them).
# Warnings are errors where EXIFAC_WERROR says; unset, a tree keeps its setting (a new one has
# none), so that a run without it rebuilds no tree that CI built.
build_targets() {
  local dir=$1 targets=$2
  shift 2
  local started=$SECONDS
  cmake -S . -B "$dir" ${EXIFAC_WERROR:+-DEXIFAC_WERROR="$EXIFAC_WERROR"} "${launcher[@]}" "$@" \
    >/dev/null
  # shellcheck disable=SC2086 # the list splits into one argument a target
  cmake --build "$dir" -j "$(nproc)" ${targets:+--target $targets}
  count_build_seconds "$dir" $((SECONDS - started))
}

# Says how long building tree $1 took ($2 seconds) and adds them to the file EXIFAC_BUILD_TIMES
# names, where scripts/test.sh keeps its stage's build time apart from its test time.
count_build_seconds() {
  echo "build time: $2 s ($1)"
  [ -z "${EXIFAC_BUILD_TIMES:-}" ] || echo "$2" >>"$EXIFAC_BUILD_TIMES"
}

# The fuzz seconds of a run: the variable named $1 where it is set, else $2 (CI's seconds) under
# CI=true and a quarter of them elsewhere. Says which on stderr.
fuzz_seconds() {
  local seconds
  if [ -n "${!1:-}" ]; then
    seconds=${!1} && echo "$1=$seconds s" >&2
  elif [ "${CI:-}" = true ]; then
    seconds=$2 && echo "fuzz seconds: $seconds, as CI=true runs" >&2
  else
    seconds=$(($2 / 4)) && echo "fuzz seconds: $seconds, a quarter of CI's $2 (CI unset; $1 sets them)" >&2
  fi
  echo "$seconds"
}

# What the benchmark needs beyond the base: the peers it is measured against and callgrind.
BENCH_PACKAGES=(libbenchmark-dev libexif-dev libexiv2-dev valgrind)

# What scripts/package.sh needs beyond the base: the library dependencies of the Debian package
# and the 32-bit Windows compiler.
PACKAGE_PACKAGES=(dpkg-dev g++-mingw-w64-i686)
