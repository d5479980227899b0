#!/usr/bin/env bash
# scripts/test's step that makes the locales of the tests, on the machine where it once lost one: nl_NL.UTF-8
# made with localedef (not named in /etc/locale.gen) and fr_FR.UTF-8 missing. The step makes fr_FR.UTF-8 and
# keeps nl_NL.UTF-8, and the tests of numbers then run under both with none skipped; a locale that cannot be
# made fails the step by its name; a test of numbers whose locale is missing fails under scripts/test and
# skips elsewhere; a test program of the run under the Dutch locale fails when it does not get that locale.
# The machine is made in a mount namespace of its own, over copies of the system's locale archive and
# /etc, so the system's locales and locale.gen stay as they are. Exit status 77 (a skip) where that cannot be done.
# Usage: test_locale_step.sh BUILD_DIR
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD_DIR="$1"

if [ "${2:-}" != "--inside" ]; then
  for tool in unshare mount localedef locale; do
    command -v "$tool" >/dev/null || {
      echo "skipped: $tool is missing"
      exit 77
    }
  done
  [ "$(id -u)" -eq 0 ] && unshare --mount --propagation private true 2>/dev/null || {
    echo "skipped: no mount namespace of its own (needs root)"
    exit 77
  }
  for definition in nl_NL fr_FR; do
    [ -e "/usr/share/i18n/locales/$definition" ] || {
      echo "skipped: the locale definition $definition is missing (package locales)"
      exit 77
    }
  done
  exec unshare --mount --propagation private bash "${BASH_SOURCE[0]}" "$BUILD_DIR" --inside
fi

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
source "$ROOT/tests/scripts/checks.sh"
present() { [ "$(LC_ALL="$1" locale charmap 2>/dev/null)" = "UTF-8" ]; }
absent() { ! present "$1"; }
listed() { locale -a | grep -qx "$1"; }
# Deletes a locale as the machine of the fault lacks it.
delete() {
  localedef --delete-from-archive "$1" 2>/dev/null
  rm -rf "/usr/lib/locale/$1"
}
# The step of scripts/test, with its output in $WORK/step.out and its exit status in STEP_STATUS.
step() {
  (source "$ROOT/scripts/common.sh" && install_test_locales) >"$WORK/step.out" 2>&1
  STEP_STATUS=$?
}
# Runs the tests of numbers of a test program in the environment given, with the output in $WORK/run.out and
# the exit status in RUN_STATUS: run PROGRAM NAME=VALUE...
run() {
  local program="$1"
  shift
  env -u LANG -u LANGUAGE -u LC_ALL -u FIELD_RUN_LOCALE -u FIELD_REQUIRE_LOCALES QT_QPA_PLATFORM=offscreen \
    "$@" "$BUILD_DIR/bin/$program" --gtest_filter='*UnderEveryLocale*' >"$WORK/run.out" 2>&1
  RUN_STATUS=$?
}
skipped() { grep -q '\[  SKIPPED \]' "$WORK/run.out"; }
passedNoneSkipped() { [ "$RUN_STATUS" -eq 0 ] && grep -Eq '\[  PASSED  \] [1-9][0-9]* tests?\.' "$WORK/run.out" && ! skipped; }
failedNoneSkipped() { [ "$RUN_STATUS" -ne 0 ] && grep -q '\[  FAILED  \]' "$WORK/run.out" && ! skipped; }
skippedWithoutFailure() { [ "$RUN_STATUS" -eq 0 ] && skipped; }
says() { grep -q -- "$1" "$WORK/$2"; }

# The system's locale archive and /etc are replaced by copies for this namespace.
mkdir "$WORK/locale" "$WORK/etc" "$WORK/definitions"
cp -a /usr/lib/locale/. "$WORK/locale/" && mount --bind "$WORK/locale" /usr/lib/locale || exit 1
cp -a /etc/. "$WORK/etc/" && mount --bind "$WORK/etc" /etc || exit 1
# locale.gen names neither locale (nl_NL.UTF-8 was made with localedef) and names another one, as a
# system's does.
{
  grep -v '^ *#* *\(nl_NL\|fr_FR\|de_DE\)' /etc/locale.gen 2>/dev/null
  echo "# nl_NL.UTF-8 UTF-8"
  echo "de_DE.UTF-8 UTF-8"
} >"$WORK/locale.gen"
cp "$WORK/locale.gen" /etc/locale.gen
# The machine of the fault: nl_NL.UTF-8 made with localedef, fr_FR.UTF-8 missing.
present nl_NL.UTF-8 || localedef -i nl_NL -c -f UTF-8 nl_NL.UTF-8
delete fr_FR.utf8
check "the machine has nl_NL.UTF-8" present nl_NL.UTF-8
check "the machine lacks fr_FR.UTF-8" absent fr_FR.UTF-8

# Without fr_FR.UTF-8 a test of numbers fails under scripts/test, and skips under a bare ctest.
run test_core FIELD_REQUIRE_LOCALES=1 LC_ALL=C
check "a test of numbers without its locale fails under scripts/test" failedNoneSkipped
check "the failure names fr_FR.UTF-8" says "fr_FR.UTF-8 is not installed" run.out
run test_core LC_ALL=C
check "a test of numbers without its locale skips under a bare ctest" skippedWithoutFailure

# The step makes what is missing and keeps what is there.
step
check "the step succeeds: $(cat "$WORK/step.out")" test "$STEP_STATUS" -eq 0
check "the step makes fr_FR.UTF-8" present fr_FR.UTF-8
check "the step keeps nl_NL.UTF-8" present nl_NL.UTF-8
check "fr_FR.UTF-8 is listed: $(locale -a | tr '\n' ' ')" listed fr_FR.utf8
check "nl_NL.UTF-8 is listed" listed nl_NL.utf8
step
check "a second step makes nothing: $(cat "$WORK/step.out")" bash -c "[ ! -s '$WORK/step.out' ]"

# No test of numbers skips, also in the run under the Dutch locale.
for program in test_core test_gui; do
  run "$program" FIELD_REQUIRE_LOCALES=1 LC_ALL=C
  check "$program: the tests of numbers pass, none skipped: $(tail -3 "$WORK/run.out")" passedNoneSkipped
done
run test_gui FIELD_REQUIRE_LOCALES=1 LC_ALL=nl_NL.UTF-8 LANG=nl_NL.UTF-8 FIELD_RUN_LOCALE=nl_NL.UTF-8
check "test_gui under nl_NL.UTF-8: the tests of numbers pass: $(tail -3 "$WORK/run.out")" passedNoneSkipped

# Without the locale definitions (the package locales), the step cannot make fr_FR.UTF-8: it fails and
# names it, and removes nothing.
mount --bind "$WORK/definitions" /usr/share/i18n/locales || exit 1
delete fr_FR.utf8
step
check "the step fails when it cannot make a locale" test "$STEP_STATUS" -ne 0
check "the message names fr_FR.UTF-8: $(cat "$WORK/step.out")" says "The locale fr_FR.UTF-8 is missing" step.out
check "the message does not name nl_NL.UTF-8" bash -c "! grep -q 'locale nl_NL' '$WORK/step.out'"
check "nl_NL.UTF-8 is still there" present nl_NL.UTF-8

# A test program of the run under the Dutch locale that does not get it runs no test and says why.
delete nl_NL.utf8
for program in test_gui test_e2e; do
  run "$program" LC_ALL=nl_NL.UTF-8 LANG=nl_NL.UTF-8 FIELD_RUN_LOCALE=nl_NL.UTF-8
  check "$program fails without the locale of the run" test "$RUN_STATUS" -ne 0
  check "$program says why: $(head -3 "$WORK/run.out")" says "meant to run under the locale nl_NL.UTF-8" run.out
done

checks_done
