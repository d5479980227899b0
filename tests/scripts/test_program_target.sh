#!/usr/bin/env bash
# What scripts/run builds before the first window (the target "program"): the program, its installed
# databases and the office server, and none of the tests or benchmarks, which scripts/test builds.
# It reads the targets' dependencies from a fresh configuration of the source tree.
# Usage: test_program_target.sh SOURCE_DIR
set -uo pipefail
SOURCE_DIR="$1"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

echo 'set(GRAPHVIZ_CUSTOM_TARGETS TRUE)' >"$WORK/CMakeGraphVizOptions.cmake"
if ! cmake -S "$SOURCE_DIR" -B "$WORK" --graphviz="$WORK/targets.dot" >"$WORK/configure.out" 2>&1; then
  cat "$WORK/configure.out"
  echo "FAILED: the source tree does not configure"
  exit 1
fi
# The file of the target lists every target that it needs, directly or not.
BUILT="$(sed -n 's/.*label = "\([^"]*\)".*/\1/p' "$WORK/targets.dot.program" | sort -u)"

source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
builds() { grep -qx -- "$1" <<<"$BUILT"; }
for target in bezoekverslagen installed_databases office-server; do
  check "the target program builds $target" builds "$target"
done
# Every test program links GoogleTest and the test support, every benchmark Google Benchmark.
TESTS="$(grep -E '^(GTest::|benchmark::|testsupport$|testfiles$|test_|bench_|stop_request_program$|report_editor_program$)' <<<"$BUILT")"
check "the target program builds no test or benchmark: $(tr '\n' ' ' <<<"$TESTS")" test -z "$TESTS"
checks_done
