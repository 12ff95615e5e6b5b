#!/usr/bin/env python3
"""Lists the GoogleTest tests that skipped themselves in the last ctest run, each with its reason.

Usage: skipped_tests.py BUILD_DIR

ctest runs a process per suite and counts a suite whose tests all passed or skipped as passed (one
whose every test skipped as skipped): a test skipped inside a suite that otherwise ran would show
nowhere. This reads the outputs ctest kept (Testing/Temporary/LastTest.log) and prints each such
test with the message it skipped with, and the suites that both ran and skipped tests, so that a
skip stays in sight whatever its reason. Prints nothing when no test skipped; exits 0 always.
"""
import pathlib
import re
import sys

# A test's output in the log: from "Output:" and a rule to "<end of output>", then ctest's verdict.
OUTPUT = re.compile(r'^\d+/\d+ Test: (.+?)\n.*?^Output:\n-+\n(.*?)^<end of output>\n.*?^-+\n(.*?)\n', re.S | re.M)
# A skipped test: its start, the "file:line: Skipped" line and its message, its end.
SKIPPED = re.compile(r'^\[ RUN      \] (\S+)\n(?:.*?\n)??[^\n]*: Skipped\n(.*?)^\[  SKIPPED \] \1 \(', re.S | re.M)
PASSED = re.compile(r'^\[  PASSED  \] (\d+) tests?\.', re.M)


def main(argv):
    if len(argv) != 2:
        print(__doc__)
        return 2
    log = pathlib.Path(argv[1]) / "Testing/Temporary/LastTest.log"
    if not log.exists():
        return 0
    text = log.read_text(errors="replace")
    skipped = []
    mixed = []
    for m in OUTPUT.finditer(text):
        suite, output = m.group(1), m.group(2)
        found = [(s.group(1), " ".join(s.group(2).split())) for s in SKIPPED.finditer(output)]
        if not found:
            continue
        skipped.extend(found)
        passed = PASSED.search(output)
        if m.group(3).startswith("Test Passed") and passed and int(passed.group(1)) > 0:
            mixed.append(f"{suite} ({len(found)} skipped, {passed.group(1)} passed)")
    if not skipped:
        return 0
    print(f"\nTests that skipped themselves ({len(skipped)}), with the reason each gave:")
    for name, reason in sorted(skipped):
        print(f"  {name}: {reason or '(no reason given)'}")
    if mixed:
        print("Suites counted as passed by ctest that skipped some of their tests: " + ", ".join(sorted(mixed)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
