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
# program's users; tests of numbers also take the French one.
TEST_LOCALES=(nl_NL.UTF-8 fr_FR.UTF-8)

# Whether the C library takes the locale.
locale_present() {
  [ "$(LC_ALL="$1" locale charmap 2>/dev/null)" = "${1#*.}" ]
}

# Makes the test locales that are missing, each on its own with localedef, and removes none: locale-gen
# makes the whole archive anew from /etc/locale.gen and so drops every locale that was made another way
# (with localedef, as container images often do). Each locale made is also named in /etc/locale.gen, so
# that a later locale-gen keeps it. Fails with a message that names a locale that is still missing.
install_test_locales() {
  local l missing=() still=()
  for l in "${TEST_LOCALES[@]}"; do
    locale_present "$l" || missing+=("$l")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Making the locales: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    for l in "${missing[@]}"; do
      # nl_NL.UTF-8 from the definition nl_NL in the character set UTF-8, as locale-gen makes it.
      $sudo localedef -i "${l%%.*}" -c -f "${l#*.}" -A /usr/share/locale/locale.alias "$l" || true
      if [ -f /etc/locale.gen ]; then
        $sudo sed -i "s/^# *\($l ${l#*.}\)\$/\1/" /etc/locale.gen
        grep -qx "$l ${l#*.}" /etc/locale.gen || echo "$l ${l#*.}" | $sudo tee -a /etc/locale.gen >/dev/null
      fi
    done
  fi
  for l in "${TEST_LOCALES[@]}"; do
    locale_present "$l" || still+=("$l")
  done
  if [ ${#still[@]} -gt 0 ]; then
    for l in "${still[@]}"; do
      echo "The locale $l is missing and could not be made, and the tests need it. Make it, for example" \
        "with: localedef -i ${l%%.*} -c -f ${l#*.} $l" >&2
    done
    return 1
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
