#!/usr/bin/env python3
"""The house check refuses a small bad example and accepts its good twin."""
import io
import os
import sys
import tempfile
import unittest
from contextlib import redirect_stderr, redirect_stdout

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts'))
import house_check  # noqa: E402


class HouseCheck(unittest.TestCase):
    LAYERS = ('lib_low|ZLIB::ZLIB|low={tmp}/src/low\n'
              'lib_high||high={tmp}/src/high;gen={tmp}/gen\n')
    # The same two layers with high standing on low.
    STACKED = ('lib_low|ZLIB::ZLIB|low={tmp}/src/low\n'
               'lib_high|lib_low|high={tmp}/src/high;gen={tmp}/gen\n')

    def run_check(self, files, tree=False, layers=LAYERS, folders=('src/low', 'src/high', 'gen')):
        """By default two layers, low below high; returns the findings without the temporary
        path. With TREE the temporary folder is also the source root (its Tests/, Bench/,
        Tools/). FOLDERS are made before the check (a named folder must exist)."""
        with tempfile.TemporaryDirectory() as tmp:
            for folder in folders:
                os.makedirs(os.path.join(tmp, folder), exist_ok=True)
            for name, text in files.items():
                path = os.path.join(tmp, name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, 'w', encoding='utf-8') as f:
                    f.write(text)
            path = os.path.join(tmp, 'layers.txt')
            with open(path, 'w', encoding='utf-8') as f:
                f.write(layers.format(tmp=tmp))
            out = io.StringIO()
            with redirect_stdout(out):
                rc = house_check.main(['house_check.py', path] + ([tmp] if tree else []))
            return rc, out.getvalue().replace(tmp + '/', '').splitlines()

    def test_good_tree_passes(self):
        rc, lines = self.run_check({
            'src/low/Low.h': '#include <vector>\n#include "low/Other.h"\n',
            'src/high/High.cpp': ('#include "low/Low.h"\n#include "gen/Made.h"\n'
                                  '#include "High.h"\n#include <quorvel/low/Low.h>\n'
                                  'struct T { T(const T &) = delete; };\n'
                                  '// delete the rest: a comment is no statement\n'
                                  'static void operator delete(void *p) { ::operator delete(p); }\n'
                                  'void F(int *p) {\n'
                                  '  // plain delete: handed over by a C library that frees with delete\n'
                                  '  delete p;\n}\n'),
        }, layers=self.STACKED)
        self.assertEqual((rc, lines), (0, []))

    def test_dependency_no_file_includes_is_refused(self):
        layers = ('lib_low||low={tmp}/src/low||\n'
                  'lib_mid|lib_low|mid={tmp}/src/mid||\n'
                  'lib_high|lib_mid;lib_low;ZLIB::ZLIB|high={tmp}/src/high||\n'
                  'lib_top|lib_low|top={tmp}/src/top||lib_high\n'
                  'lib_new|lib_low|new={tmp}/src/new||\n')
        rc, lines = self.run_check({
            'src/low/Low.h': '#include <vector>\n',
            'src/mid/Mid.h': '#include "low/Low.h"\n',
            # Reaches low through mid only: mid, named and not used, is refused; an outside
            # library is not judged.
            'src/high/High.cpp': '#include <quorvel/low/Low.h>\n',
            # Linked only (LINKS): no header of it is asked for.
            'src/top/Top.cpp': '#include "low/Low.h"\n',
        }, layers=layers, folders=('src/low', 'src/mid', 'src/high', 'src/top', 'src/new'))
        self.assertEqual(rc, 1)
        # lib_new has no files yet: nothing to judge.
        self.assertEqual(lines, ['lib_high: depends on lib_mid (DEPS in Src/CMakeLists.txt), but none '
                                 'of its files includes a header of lib_mid; drop it, or name it '
                                 'under LINKS where only linking needs it'])

    def test_upward_include_is_refused(self):
        rc, lines = self.run_check({
            'src/low/Low.h': '#include "high/High.h"\n#include <quorvel/gen/Made.h>\n',
            'src/low/Low.cpp': '#include "../high/High.h"\n',
        })
        self.assertEqual(rc, 1)
        self.assertEqual(len(lines), 3, lines)
        self.assertIn('src/low/Low.cpp:1: includes "../high/High.h" out of its folder', lines[0])
        self.assertIn('src/low/Low.h:1: includes "high/High.h" of lib_high, which lib_low does not '
                      'stand on', lines[1])
        self.assertIn('src/low/Low.h:2: includes "quorvel/gen/Made.h" of lib_high', lines[2])

    def test_plain_delete_is_refused(self):
        rc, lines = self.run_check({
            'src/high/Owner.cpp': ('struct A { int *p = new int(1); ~A() { delete p; } };\n'
                                   'void G(int *a) { if (a) delete[] a; }\n'),
        })
        self.assertEqual(rc, 1)
        lines = [line for line in lines if 'raw new' not in line]  # the example's new is another rule
        self.assertEqual([line.split(': ', 1)[0] for line in lines],
                         ['src/high/Owner.cpp:1', 'src/high/Owner.cpp:2'])
        self.assertIn('frees through a plain pointer', lines[0])

    def test_placeholder_raised_by_hand_is_refused(self):
        rc, lines = self.run_check({
            'src/low/Stub.cpp': ('void A() { throw Exception(String(u"TODO")); }\n'
                                 'void B() { RaiseDeliberatePlaceholder("Not implemented"); }\n'
                                 'void C() { throw Exception(u"Not a placeholder"); }\n'),
        })
        self.assertEqual(rc, 1)
        self.assertEqual(len(lines), 1, lines)
        self.assertIn('src/low/Stub.cpp:1: raises a placeholder error by hand', lines[0])

    def test_raw_new_is_refused(self):
        rc, lines = self.run_check({
            'src/high/Make.cpp': ('auto *a = new Node(1);\n'
                                  'std::unique_ptr<char[]> b(new char[8]);\n'
                                  'p.reset(::new (std::nothrow) Node);\n'
                                  'list.Add(new kdn::Item);\n'),
        })
        self.assertEqual(rc, 1)
        self.assertEqual([line.split(': ', 1)[0] for line in lines],
                         ['src/high/Make.cpp:%d' % n for n in (1, 2, 3, 4)])
        self.assertIn('makes an object with a raw new', lines[0])

    def test_what_is_no_raw_new_passes(self):
        rc, lines = self.run_check({
            'src/high/Make.cpp': ('auto a = std::make_unique<Node>(1);\n'
                                  '::new (static_cast<void *>(slot)) Node(std::move(n));\n'
                                  'void *operator new(size_t n);\n'
                                  'const char *s = "a new page"; int renew = 0, newest = 1;\n'
                                  '// a new row starts here\n'
                                  '// raw new: the constructor is private to the factory\n'
                                  'return std::unique_ptr<Node>(new Node(2));\n'
                                  'Adopt(new Node(3));  // raw new: the C interface adopts it\n'),
        })
        self.assertEqual((rc, lines), (0, []))

    def test_bare_round_is_refused(self):
        rc, lines = self.run_check({
            'src/low/Round.cpp': ('double a = std::round(x);\n'
                                  'long b = std::lround(x), c = std::llround(y);\n'
                                  'Int64 d = RoundHalfAway(x);\n'
                                  '// bare round: the double result is kept beyond 64 bits\n'
                                  'double e = std::round(1e300);\n'
                                  'const char *s = "std::round(x)";\n'),
        })
        self.assertEqual(rc, 1)
        self.assertEqual([line.split(': ', 1)[0] for line in lines],
                         ['src/low/Round.cpp:1', 'src/low/Round.cpp:2'])
        self.assertIn('bare std::round', lines[0])

    def test_other_folders_follow_the_rules_and_benchmarks_stay_out_of_tests(self):
        files = {
            'Bench/lib/Speed.cpp': ('#include "../../Tests/KDN/model/ModelDoc.h"\n'
                                    '#include "Tests/KDN/x.h"\n#include "TestSupport.h"\n'
                                    '#include "../Shared.h"\n'),
            'Tests/KDN/test_A.cpp': ('#include "../model/Doc.h"\nauto *n = new Node;\n'
                                     'double r = std::round(v);\nvoid F(Node *p) { delete p; }\n'),
            'Tools/tool/main.cpp': 'int main() { auto *n = new Node; }\n',
        }
        rc, lines = self.run_check(files)
        self.assertEqual((rc, lines), (0, []))  # without the tree only the libraries are checked
        rc, lines = self.run_check(files, tree=True)
        self.assertEqual(rc, 1)
        self.assertEqual([line.split(': ', 1)[0] for line in lines],
                         ['Tests/KDN/test_A.cpp:2', 'Tests/KDN/test_A.cpp:3', 'Tests/KDN/test_A.cpp:4',
                          'Bench/lib/Speed.cpp:1', 'Bench/lib/Speed.cpp:2', 'Tools/tool/main.cpp:1'])
        self.assertIn('includes "../../Tests/KDN/model/ModelDoc.h" of the tests', lines[3])

    # The UI core's folder holds its window host's, which it hands over; the host stands on it.
    NESTED = ('lib_ui||ui={tmp}/src/ui|{tmp}/src/ui/host\n'
              'lib_host|lib_ui|uihost={tmp}/src/ui/host|\n'
              'lib_app|lib_ui|app={tmp}/src/app|\n')

    def test_handed_over_folder_is_its_takers(self):
        rc, lines = self.run_check({
            'src/ui/Ui.h': '#include "ui/Other.h"\n',
            'src/ui/host/Host.cpp': '#include "uihost/Host.h"\n#include "ui/Ui.h"\n',
            'src/app/App.cpp': '#include "ui/Ui.h"\n',
        }, layers=self.NESTED, folders=('src/ui/host', 'src/app'))
        self.assertEqual((rc, lines), (0, []))

    def test_folders_that_are_no_library_are_refused(self):
        cases = [
            # A library's folder inside another's that the outer library does not hand over.
            ('lib_ui||ui={tmp}/src/ui|\nlib_host|lib_ui|uihost={tmp}/src/ui/host|\n',
             ('src/ui/host',),
             'src/ui/host: the folder of lib_host lies inside the folder of lib_ui, which does not '
             'hand it over'),
            # A folder named in CMake that is not there.
            ('lib_ui||ui={tmp}/src/ui;vcl={tmp}/src/vcl|\n', ('src/ui',),
             'src/vcl: lib_ui names a folder that does not exist'),
        ]
        for layers, folders, finding in cases:
            with self.subTest(finding=finding):
                rc, lines = self.run_check({}, layers=layers, folders=folders)
                self.assertEqual(rc, 1)
                self.assertEqual(len(lines), 1, lines)
                self.assertIn(finding, lines[0])

    def test_handed_over_folder_is_not_reached_through_the_outer_prefix(self):
        rc, lines = self.run_check({
            'src/app/App.cpp': '#include "ui/host/Host.h"\n#include <quorvel/ui/host/Host.h>\n',
            'src/ui/Ui.h': '#include "uihost/Host.h"\n',
        }, layers=self.NESTED, folders=('src/ui/host', 'src/app'))
        self.assertEqual(rc, 1)
        self.assertEqual(len(lines), 3, lines)
        # The outer library does not stand on what it hands over.
        self.assertIn('src/ui/Ui.h:1: includes "uihost/Host.h" of lib_host, which lib_ui does not '
                      'stand on', lines[0])
        self.assertIn('src/app/App.cpp:1: includes "ui/host/Host.h" of lib_host through the prefix '
                      'of the folder around it', lines[1])
        self.assertIn('src/app/App.cpp:2: includes "quorvel/ui/host/Host.h" of lib_host', lines[2])


class HouseCheckUse(unittest.TestCase):
    """Asked for its usage, the check gives it and succeeds; an input that is not there is wrong
    use (exit 2, a message naming it), never a traceback with the exit code of broken rules."""

    def run_main(self, args):
        out, err = io.StringIO(), io.StringIO()
        with redirect_stdout(out), redirect_stderr(err):
            rc = house_check.main(['house_check.py'] + args)
        return rc, out.getvalue(), err.getvalue()

    def test_help_and_missing_inputs(self):
        with tempfile.TemporaryDirectory() as tmp:
            layers = os.path.join(tmp, 'layers.txt')
            with open(layers, 'w', encoding='utf-8') as f:
                f.write('')
            missing = os.path.join(tmp, 'no-such-layers.txt')
            cases = [
                (['--help'], 0, 'house_check.py LAYERS_FILE [TREE]', ''),
                (['-h'], 0, 'house_check.py LAYERS_FILE [TREE]', ''),
                ([], 2, '', 'house_check.py LAYERS_FILE [TREE]'),
                ([missing], 2, '', 'no-such-layers.txt'),
                ([tmp], 2, '', tmp),
                ([layers, os.path.join(tmp, 'no-such-tree')], 2, '', 'no-such-tree'),
            ]
            for args, code, says, complains in cases:
                with self.subTest(args=args):
                    rc, out, err = self.run_main(args)
                    self.assertEqual(rc, code, out + err)
                    self.assertIn(says, out)
                    self.assertIn(complains, err)
                    self.assertNotIn('Traceback', err)
                    if complains and code == 2 and args:
                        self.assertTrue(err.startswith('house_check.py: '), err)


if __name__ == '__main__':
    unittest.main()
