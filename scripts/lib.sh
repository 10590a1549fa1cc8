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

BASE_PACKAGES=(cmake g++ make pkg-config libgtest-dev libcli11-dev nlohmann-json3-dev libsqlite3-dev python3
  libturbojpeg0-dev libexif-dev)

# Configures the tree in `$1` with the remaining arguments given to CMake and builds all of it.
build_tree() {
  local dir=$1
  shift
  build_targets "$dir" "" "$@"
}

# The same for only the targets named in `$2` (a space-separated list; empty: all of them).
build_targets() {
  local dir=$1 targets=$2
  shift 2
  cmake -S . -B "$dir" -DEXIFAC_WERROR="${EXIFAC_WERROR:-OFF}" "$@" >/dev/null
  # shellcheck disable=SC2086 # the list splits into one argument a target
  cmake --build "$dir" -j "$(nproc)" ${targets:+--target $targets}
}

# What the benchmark needs beyond the base: the peers it is measured against and callgrind.
BENCH_PACKAGES=(libbenchmark-dev libexif-dev libexiv2-dev valgrind)

# What scripts/package.sh needs beyond the base: the library dependencies of the Debian package
# and the 32-bit Windows compiler.
PACKAGE_PACKAGES=(dpkg-dev g++-mingw-w64-i686)
