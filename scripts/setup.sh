# Sourced by run.sh and test.sh: installs the Debian packages the build
# needs, asking apt-get only for what dpkg says is missing.
#
# Only what the build and the tests use: the compilers, CMake and Ninja (the
# only generator the scripts use), GoogleTest and Google Benchmark, libxml2,
# bison and flex for the grammar, and the formatter the format check runs.
# The formatter is pinned to one release, since another one formats some
# constructs differently.
ZARVIK_CLANG_FORMAT=clang-format-14
ZARVIK_PACKAGES="g++ cmake ninja-build libgtest-dev libbenchmark-dev libxml2-dev bison flex $ZARVIK_CLANG_FORMAT"

zarvik_install_packages() {
  local missing=()
  for p in $ZARVIK_PACKAGES; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}" >&2
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq >&2
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

zarvik_jobs() {
  nproc 2>/dev/null || echo 2
}
