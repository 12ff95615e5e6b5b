#!/usr/bin/env python3
"""The outside-tools check refuses small bad trees and accepts their good twin; the listing of
skipped tests finds a skip in a suite that otherwise passed, with its reason."""
import io
import os
import sys
import tempfile
import unittest
from contextlib import redirect_stdout

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'support'))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'scripts'))
import check_outside_tools  # noqa: E402
import skipped_tests  # noqa: E402

SUPPORT = '''inline constexpr TOutsideTool kOutsideCommands[] = {
    {"soffice", "libreoffice-writer-nogui"},
    {"pdftotext", "poppler-utils"},
};

inline constexpr TOutsideTool kOutsidePythonModules[] = {
    {"olefile", "python3-olefile"},
};
'''
SETUP = '''packages=(
  cmake  # the build
  poppler-utils libreoffice-writer-nogui
  python3-olefile
)
'''
GOOD_TEST = '''TEST(A, B) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftotext") && test::HavePythonModule("olefile"), "x");
  if (fonts.empty()) GTEST_SKIP() << "golden written";
}
'''


class OutsideTools(unittest.TestCase):
    def run_check(self, test=GOOD_TEST, support=SUPPORT, setup=SETUP):
        with tempfile.TemporaryDirectory() as tmp:
            for name, text in {'Tests/support/RequireTool.h': support, 'scripts/setup': setup,
                               'Tests/x/test_X.cpp': test}.items():
                os.makedirs(os.path.join(tmp, os.path.dirname(name)), exist_ok=True)
                with open(os.path.join(tmp, name), 'w', encoding='utf-8') as f:
                    f.write(text)
            out = io.StringIO()
            with redirect_stdout(out):
                rc = check_outside_tools.main(['check_outside_tools.py', tmp])
            return rc, out.getvalue()

    def test_good_tree_passes(self):
        rc, out = self.run_check()
        self.assertEqual(rc, 0, out)
        self.assertIn('3 tools asked for', out)

    def test_package_missing_from_setup(self):
        rc, out = self.run_check(setup=SETUP.replace(' libreoffice-writer-nogui', ''))
        self.assertEqual(rc, 1)
        self.assertIn('the command soffice comes with libreoffice-writer-nogui, which scripts/setup does not', out)

    def test_a_comment_in_setup_installs_nothing(self):
        rc, out = self.run_check(setup=SETUP.replace('  python3-olefile\n', '  # python3-olefile\n'))
        self.assertEqual(rc, 1)
        self.assertIn('python3-olefile, which scripts/setup does not install', out)

    def test_tool_in_no_table(self):
        rc, out = self.run_check(test=GOOD_TEST + 'bool b = kdn::test::HaveCommand("unrtf");\n')
        self.assertEqual(rc, 1)
        self.assertIn('Tests/x/test_X.cpp:6: HaveCommand("unrtf") is in no table', out)

    def test_name_not_a_plain_string(self):
        rc, out = self.run_check(test=GOOD_TEST + 'bool b = test::HaveCommand(name);\n')
        self.assertEqual(rc, 1)
        self.assertIn('HaveCommand(name): name the tool as a plain string', out)

    def test_other_probes_and_quiet_skips(self):
        bad = {
            'std::system("command -v unzip >/dev/null");': "looks for a command with 'command -v'",
            'std::system("test -x /usr/bin/python3");': "looks for a command with 'test -x'",
            '''CommandOutput("/usr/bin/python3 -c 'import olefile; print(1)'");''': 'looks for a Python module itself',
            'if (!there) GTEST_SKIP() << "pdfinfo is not installed";': 'skips for something not installed',
        }
        for line, why in bad.items():
            with self.subTest(line=line):
                rc, out = self.run_check(test=GOOD_TEST + line + '\n')
                self.assertEqual(rc, 1)
                self.assertIn('Tests/x/test_X.cpp:6: ' + why, out)

    def test_table_entry_no_test_asks_for(self):
        rc, out = self.run_check(test=GOOD_TEST.replace('test::HaveCommand("soffice")', 'true'))
        self.assertEqual(rc, 1)
        self.assertIn('soffice is asked for by no test', out)


LOG = '''Start testing: Dec 14 11:33 UTC
----------------------------------------------------------
1/3 Testing: Mixed
1/3 Test: Mixed
Command: "t" "--gtest_filter=Mixed.*"
Output:
----------------------------------------------------------
[ RUN      ] Mixed.Runs
[       OK ] Mixed.Runs (0 ms)
[ RUN      ] Mixed.Skips
some output
t.cpp:3: Skipped
LibreOffice
 missing
[  SKIPPED ] Mixed.Skips (0 ms)
[==========] 2 tests from 1 test suite ran. (0 ms total)
[  PASSED  ] 1 test.
[  SKIPPED ] 1 test, listed below:
[  SKIPPED ] Mixed.Skips
<end of output>
Test time =   0.33 sec
----------------------------------------------------------
Test Passed.
"Mixed" end time: Dec 14 11:33 UTC
----------------------------------------------------------

2/3 Testing: Fails
2/3 Test: Fails
Command: "t" "--gtest_filter=Fails.*"
Output:
----------------------------------------------------------
[ RUN      ] Fails.Pass
[       OK ] Fails.Pass (0 ms)
[ RUN      ] Fails.Skip
t.cpp:5: Skipped
why
[  SKIPPED ] Fails.Skip (0 ms)
[ RUN      ] Fails.Fail
[  FAILED  ] Fails.Fail (0 ms)
[  PASSED  ] 1 test.
<end of output>
Test time =   0.33 sec
----------------------------------------------------------
Test Failed.
----------------------------------------------------------

3/3 Testing: Quiet
3/3 Test: Quiet
Output:
----------------------------------------------------------
[ RUN      ] Quiet.Runs
[       OK ] Quiet.Runs (0 ms)
[  PASSED  ] 1 test.
<end of output>
Test time =   0.33 sec
----------------------------------------------------------
Test Passed.
----------------------------------------------------------
'''


class SkippedTests(unittest.TestCase):
    def listing(self, log):
        with tempfile.TemporaryDirectory() as tmp:
            os.makedirs(os.path.join(tmp, 'Testing/Temporary'))
            with open(os.path.join(tmp, 'Testing/Temporary/LastTest.log'), 'w', encoding='utf-8') as f:
                f.write(log)
            out = io.StringIO()
            with redirect_stdout(out):
                rc = skipped_tests.main(['skipped_tests.py', tmp])
            self.assertEqual(rc, 0)
            return out.getvalue().splitlines()

    def test_skips_are_listed_with_their_reasons(self):
        self.assertEqual(self.listing(LOG), [
            '',
            'Tests that skipped themselves (2), with the reason each gave:',
            '  Fails.Skip: why',
            '  Mixed.Skips: LibreOffice missing',
            'Suites counted as passed by ctest that skipped some of their tests: Mixed (1 skipped, 1 passed)',
        ])

    def test_no_skip_prints_nothing(self):
        self.assertEqual(self.listing(LOG.split('2/3 Testing')[0].replace('Skipped\n', 'x\n')), [])


class SetupLists(unittest.TestCase):
    """scripts/setup installs what the build and the program need; with --tests also the tests'
    tools: run with stand-ins for the package tools that find nothing installed and record what
    would be installed."""

    def installs(self, *args):
        setup = os.path.join(HERE, '..', '..', 'scripts', 'setup')
        with tempfile.TemporaryDirectory() as tmp:
            log = os.path.join(tmp, 'installed')
            fakes = {
                'dpkg-query': 'exit 1',
                'apt-get': f'[ "$1" = update ] || printf "%s\\n" "$@" >> {log}',
                'sudo': 'exec "$@"',
                'id': 'echo 0',
            }
            for name, body in fakes.items():
                path = os.path.join(tmp, name)
                with open(path, 'w', encoding='utf-8') as f:
                    f.write('#!/bin/sh\n' + body + '\n')
                os.chmod(path, 0o755)
            env = dict(os.environ, PATH=tmp + ':/usr/bin:/bin')
            import subprocess
            subprocess.run(['bash', setup, *args], env=env, check=True, stdout=subprocess.DEVNULL)
            with open(log, encoding='utf-8') as f:
                return {line.strip() for line in f if line.strip() and not line.startswith('-')}

    def test_the_build_gets_no_test_tool(self):
        build = self.installs()
        self.assertIn('cmake', build)
        self.assertIn('libcairo2-dev', build)
        self.assertIn('libgtk-3-dev', build)
        for tool in ('chromium', 'libreoffice-writer-nogui', 'cups-daemon', 'pandoc', 'libgtest-dev', 'valgrind',
                     'xvfb', 'tidy', 'zbar-tools'):
            self.assertNotIn(tool, build)

    def test_the_tests_get_their_tools_too(self):
        build, tests = self.installs(), self.installs('--tests')
        self.assertTrue(build < tests)
        for tool in ('chromium', 'libreoffice-writer-nogui', 'cups-daemon', 'pandoc', 'libgtest-dev', 'python3-docx'):
            self.assertIn(tool, tests)


if __name__ == '__main__':
    unittest.main()
