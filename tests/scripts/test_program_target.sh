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

failed=0
for target in bezoekverslagen installed_databases office-server; do
  grep -qx -- "$target" <<<"$BUILT" || {
    echo "FAILED: the target program does not build $target"
    failed=1
  }
done
# Every test program links GoogleTest and the test support, every benchmark Google Benchmark.
TESTS="$(grep -E '^(GTest::|benchmark::|testsupport$|testfiles$|test_|bench_|stop_request_program$|report_editor_program$)' <<<"$BUILT")"
if [ -n "$TESTS" ]; then
  echo "FAILED: the target program builds tests or benchmarks:" $TESTS
  failed=1
fi
[ "$failed" -eq 0 ] && echo "program builds: $(tr '\n' ' ' <<<"$BUILT")"
exit "$failed"
