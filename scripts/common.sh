# Shared by scripts/run and scripts/test: installs the Debian packages that are missing and builds.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"

PACKAGES=(cmake g++ make pkg-config qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl1-mesa-dev
  libsqlitecpp-dev libsqlite3-dev libcurl4-openssl-dev libcpp-httplib-dev nlohmann-json3-dev libsimdjson-dev
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth clang-format git locales)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
}

# The locales of the tests: the GUI and e2e tests run a second time under the Dutch one, the locale of the
# program's users; tests of number input also take the French one. Debian makes the locales that
# /etc/locale.gen names.
TEST_LOCALES=(nl_NL.UTF-8 fr_FR.UTF-8)

install_test_locales() {
  local missing=()
  for l in "${TEST_LOCALES[@]}"; do
    # "locale -a" spells nl_NL.UTF-8 as nl_NL.utf8.
    locale -a 2>/dev/null | grep -qxi "${l%%.*}.utf-\?8" || missing+=("$l")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Making the locales: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    for l in "${missing[@]}"; do
      $sudo sed -i "s/^# *\($l UTF-8\)\$/\1/" /etc/locale.gen
      grep -qx "$l UTF-8" /etc/locale.gen || echo "$l UTF-8" | $sudo tee -a /etc/locale.gen >/dev/null
    done
    $sudo locale-gen
  fi
}

# Configures the build folder; the arguments are cmake options.
configure() {
  cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
}

# Builds everything: the program, the office server, the tests and the benchmarks.
build() {
  configure "$@"
  cmake --build "$BUILD_DIR" -j"$(nproc)"
}

# Builds what scripts/run starts (the target "program"): the program with its installed databases and the
# office server.
build_program() {
  configure
  cmake --build "$BUILD_DIR" -j"$(nproc)" --target program
}
