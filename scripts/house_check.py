#!/usr/bin/env python3
"""House rules that the compiler cannot see, checked over the library sources.

  house_check.py LAYERS_FILE [TREE]

LAYERS_FILE is written by CMake at configure time (<build>/layers.txt), one library a line in
the order of the layers: "library|dependency;...|prefix=folder;...|handed-over folder;...|
link-only library;...".

1. Layers: a file of a library includes only headers of its own folders and of the libraries
   it depends on, directly or through them ("model/X.h" from the foundation points up and is
   refused), and never reaches out of its folder with "../".
2. Ownership: nothing is freed with a plain `delete`; an owner holds a std::unique_ptr or an
   owning list. Where a plain delete must stay, a comment "// plain delete: <why>" on that line
   or just above it (at most four lines, no blank line between) says why.
3. Deliberate failures: a placeholder error ("TODO", "__TODO__ ...", "Not implemented...") is
   raised through RaiseDeliberatePlaceholder (rtl/Placeholder.h), never by a hand-written throw.
4. Ownership again: nothing is made with a raw owning `new`; std::make_unique (or an owning
   list's own way of making) holds it from the start. Placement new is not owning. Where a raw
   new must stay (a private constructor, a C-style interface that adopts), a comment
   "// raw new: <why>" on that line or just above it says why.
5. Rounding: one helper rounds (Round, RoundHalfAway of rtl/SysUtils.h); a bare std::round,
   std::lround or std::llround is refused unless "// bare round: <why>" says why.
6. Benchmarks stand on the libraries and the shared support, never on a test's own files: an
   include in Bench/ that names a Tests/ path is refused.
7. Folders are libraries: every folder a library names exists; no library's folder lies inside
   another library's folder, unless the outer library hands exactly that sub-folder over (CMake's
   EXCLUDE: "ui" hands "ui/host" to the window host, which is built only where GTK is). A file of
   a handed-over folder belongs to the library that takes it, and is included by that library's
   prefix, never through the outer one's ("ui/host/X.h" is refused).
8. The declared graph is the real one: each library a library names in DEPS is one whose headers
   some source of it includes; a dependency nothing includes would let a later file reach past
   its floor unseen. A library needed only at link time is named under LINKS, which gives no
   headers.

With TREE (the source root), the rules that are not about layers (2 to 6) also hold for its
Tests/, Bench/ and Tools/ folders. Generated code (a folder named "generated") is held to rule 4
by its generator, whose factories hand each object they make to the owning list that asked.

Prints one line per finding ("file:line: ...") and exits 1 if there is any; exits 2 on wrong use
(a missing or unreadable input), after saying why; --help prints this text. Standard library
only, a pass over the text (the dependency rule reads the library sources once more): it runs in
CI beside the tests.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')
DELETE = re.compile(r'(?<!operator )\bdelete\b(\s*\[\s*\])?\s*[\w*(]')  # not operator delete
PLACEHOLDER = re.compile(r'\bthrow\b.*"(TODO|__TODO__|Not implemented)')
DELETED_FN = re.compile(r'=\s*delete\b')
EXPLAINED = 'plain delete:'
# "new T", "new T[n]", "new (std::nothrow) T"; not "operator new" nor placement "new (p) T".
RAW_NEW = re.compile(r'(?<![\w.>:])(?<!operator )(?:::)?new\b\s*(?:\(\s*std::nothrow\s*\)\s*)?[A-Za-z_:]')
NEW_EXPLAINED = 'raw new:'
BARE_ROUND = re.compile(r'\bstd::(?:ll|l)?round\s*\(')
ROUND_EXPLAINED = 'bare round:'
STRING = re.compile(r'"(?:[^"\\\n]|\\.)*"|\'(?:[^\'\\\n]|\\.)*\'')
OTHER_FOLDERS = ('Tests', 'Bench', 'Tools')
NEAR = 4  # how many lines above a plain delete its explanation may stand (no blank line between)
SOURCES = ('.h', '.hpp', '.cpp', '.inc')

# Folders and files being reworked elsewhere right now: their plain deletes and hand-raised
# placeholders are known and are to go (or be explained) in that work. A path ending; a folder ends with "/".
PENDING = ()


def read_layers(path):
    """The libraries in order as (name, dependencies, [(prefix, folder)], handed-over folders).
    The link-only libraries (the fifth field) give no headers, so no rule reads them."""
    libs = []
    with open(path, encoding='utf-8') as f:
        text = f.read()
    for line in text.split('\n'):
        if not line:
            continue
        name, deps, folders, handed = (line.split('|') + ['', '', '', ''])[:4]
        own = []
        for entry in filter(None, folders.split(';')):
            prefix, _, folder = entry.partition('=')
            own.append((prefix, os.path.normpath(folder)))
        libs.append((name, [d for d in deps.split(';') if d], own,
                     [os.path.normpath(h) for h in handed.split(';') if h]))
    return libs


def check_dependencies(libs, findings):
    """Rule 8: each library of the layers that a library names in DEPS is one whose headers some
    file of its folders includes (directly, by that library's prefix). A library with no files
    yet (CMake makes it an interface library, so that later ones can name it) is not judged."""
    owner_of = {}
    for name, _, own, _ in libs:
        for prefix, _ in own:
            owner_of.setdefault(prefix, name)
    names = {name for name, _, _, _ in libs}
    for name, deps, own, handed in libs:
        used = set()
        has_files = False
        for _, folder in own:
            for root, dirs, files in os.walk(folder, followlinks=False):
                dirs[:] = [d for d in dirs if os.path.join(root, d) not in handed]
                for f in files:
                    if not f.endswith(SOURCES):
                        continue
                    has_files = True
                    try:
                        with open(os.path.join(root, f), encoding='utf-8', errors='replace') as src:
                            text = src.read()
                    except OSError:
                        continue
                    for line in text.split('\n'):
                        m = INCLUDE.match(line)
                        if m:
                            parts = m.group(1).split('/')
                            if parts[0] == 'quorvel' and len(parts) > 2:
                                parts = parts[1:]
                            if len(parts) > 1 and parts[0] in owner_of:
                                used.add(owner_of[parts[0]])
        for dep in deps if has_files else ():
            if dep in names and dep not in used:
                findings.append(f'{name}: depends on {dep} (DEPS in Src/CMakeLists.txt), but none of '
                                f'its files includes a header of {dep}; drop it, or name it under '
                                'LINKS where only linking needs it')


def inside(path, folder):
    """Whether PATH lies in FOLDER (or is it)."""
    return path == folder or path.startswith(folder.rstrip(os.sep) + os.sep)


def check_folders(libs, findings):
    """Rule 7 over the folders of the layers file."""
    folders = [(name, folder) for name, _, own, _ in libs for _, folder in own]
    handed_over = {(name, h) for name, _, _, handed in libs for h in handed}
    for name, _, own, handed in libs:
        for folder in [f for _, f in own] + handed:
            if not os.path.isdir(folder):
                findings.append(f'{folder}: {name} names a folder that does not exist')
    for name, folder in folders:
        for outer, around in folders:
            if outer == name or folder == around or not inside(folder, around):
                continue
            if (outer, folder) not in handed_over:
                findings.append(f'{folder}: the folder of {name} lies inside the folder of {outer}, '
                                'which does not hand it over (EXCLUDE); a library\'s folder is no '
                                'part of another\'s')


def visible_prefixes(libs):
    """For each library, the include prefixes it may use: its own and those below it."""
    by_name = {name: (deps, own) for name, deps, own, _ in libs}
    seen = {}

    def walk(name):
        if name in seen:
            return seen[name]
        seen[name] = set()  # a cycle would otherwise recurse forever; CMake refuses cycles anyway
        deps, own = by_name[name]
        result = {prefix for prefix, _ in own}
        for dep in deps:
            if dep in by_name:
                result |= walk(dep)
        seen[name] = result
        return result

    return {name: walk(name) for name, _, _, _ in libs}


def strip_comment(line):
    return line.split('//', 1)[0]


def explained(lines, number, marker):
    """Whether line NUMBER (1-based), or one just above it with no blank line between, says why."""
    if marker in lines[number - 1]:
        return True
    for back in range(2, 2 + NEAR):
        if number - back < 0 or not lines[number - back].strip():
            break
        if marker in lines[number - back]:
            return True
    return False


def check_file(path, lib, allowed, owner_of, findings, bench=False, handed=()):
    """HANDED: (prefix, outer folder, handed-over folder, taker) for each folder handed over, to
    refuse reaching into it through the prefix of the library around it."""
    try:
        with open(path, encoding='utf-8', errors='replace') as f:
            lines = f.read().split('\n')
    except OSError:
        return
    in_block = False
    generated = 'generated' in path.replace(os.sep, '/').split('/')
    for number, line in enumerate(lines, 1):
        code = line
        if in_block:
            if '*/' not in code:
                continue
            code = code.split('*/', 1)[1]
            in_block = False
        if '/*' in code and '*/' not in code.split('/*', 1)[1]:
            code = code.split('/*', 1)[0]
            in_block = True
        m = INCLUDE.match(code)
        if m:
            target = m.group(1)
            if bench and 'Tests' in target.split('/'):
                findings.append(f'{path}:{number}: includes "{target}" of the tests; a benchmark '
                                'shares a helper through the test support library, not a test\'s file')
                continue
            if lib is None:
                continue
            if '..' in target.split('/'):
                findings.append(f'{path}:{number}: includes "{target}" out of its folder; '
                                'include it by its prefix')
                continue
            parts = target.split('/')
            if parts[0] == 'quorvel' and len(parts) > 2:
                parts = parts[1:]
            reached = [taker for prefix, outer, folder, taker in handed
                       if prefix == parts[0] and len(parts) > 1
                       and inside(os.path.normpath(os.path.join(outer, *parts[1:])), folder)]
            if reached:
                findings.append(f'{path}:{number}: includes "{target}" of {reached[0]} through the '
                                'prefix of the folder around it; include it by its own prefix')
                continue
            if len(parts) > 1 and parts[0] in owner_of and parts[0] not in allowed:
                findings.append(f'{path}:{number}: includes "{target}" of {owner_of[parts[0]]}, '
                                f'which {lib} does not stand on (the include points up or '
                                'across the layers)')
            continue
        text = strip_comment(code)
        code = strip_comment(STRING.sub('""', code))
        if 'throw' in text and PLACEHOLDER.search(text):
            findings.append(f'{path}:{number}: raises a placeholder error by hand; use '
                            'RaiseDeliberatePlaceholder so that it reads as intended')
        if 'delete' in code and not DELETED_FN.search(code) and DELETE.search(code):
            if not explained(lines, number, EXPLAINED):
                findings.append(f'{path}:{number}: frees through a plain pointer; hold it in a '
                                f'std::unique_ptr or an owning list, or say why with '
                                f'"// {EXPLAINED} ..."')
        if ('new' in code and not generated and RAW_NEW.search(code)
                and not explained(lines, number, NEW_EXPLAINED)):
            findings.append(f'{path}:{number}: makes an object with a raw new; hold it from the '
                            f'start (std::make_unique), or say why with "// {NEW_EXPLAINED} ..."')
        if 'round' in code and BARE_ROUND.search(code) and not explained(lines, number, ROUND_EXPLAINED):
            findings.append(f'{path}:{number}: rounds with a bare std::round; use Round or '
                            f'RoundHalfAway (rtl/SysUtils.h), or say why with "// {ROUND_EXPLAINED} ..."')


def main(argv):
    # Exit codes: 0 the rules hold (or the usage was asked for), 1 a rule is broken, 2 wrong use.
    if len(argv) == 2 and argv[1] in ('-h', '--help'):
        print(__doc__.strip())
        return 0
    if len(argv) not in (2, 3):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    if len(argv) == 3 and not os.path.isdir(argv[2]):
        print(f'house_check.py: the source tree {argv[2]} is no folder', file=sys.stderr)
        return 2
    try:
        libs = read_layers(argv[1])
    except (OSError, UnicodeDecodeError) as e:
        print(f'house_check.py: cannot read the layers file {argv[1]}: {getattr(e, "strerror", None) or e}', file=sys.stderr)
        return 2
    visible = visible_prefixes(libs)
    owner_of = {}
    for name, _, own, _ in libs:
        for prefix, _ in own:
            owner_of.setdefault(prefix, name)
    taker_of = {folder: name for name, _, own, _ in libs for _, folder in own}
    handed = [(prefix, folder, h, taker_of.get(h, '?'))
              for _, _, own, handed_over in libs for h in handed_over
              for prefix, folder in own if inside(h, folder)]
    findings = []
    check_folders(libs, findings)
    check_dependencies(libs, findings)
    for name, _, own, handed_over in libs:
        for _, folder in own:
            for root, dirs, files in os.walk(folder, followlinks=False):
                dirs[:] = sorted(d for d in dirs if os.path.join(root, d) not in handed_over)
                for f in sorted(files):
                    if f.endswith(SOURCES):
                        check_file(os.path.join(root, f), name, visible[name], owner_of, findings,
                                   handed=handed)
    if len(argv) == 3:
        for other in OTHER_FOLDERS:
            for root, dirs, files in os.walk(os.path.join(argv[2], other), followlinks=False):
                dirs.sort()
                for f in sorted(files):
                    if f.endswith(SOURCES):
                        check_file(os.path.join(root, f), None, set(), owner_of, findings,
                                   bench=other == 'Bench')
    # Known plain deletes in work that is under way elsewhere (see PENDING).
    def pending(finding):
        path = finding.split(':', 1)[0].replace(os.sep, '/')
        return 'includes "' not in finding and any(
            ('/' + p) in path if p.endswith('/') else path.endswith('/' + p) for p in PENDING)
    left = [finding for finding in findings if not pending(finding)]
    for finding in left:
        print(finding)
    return 1 if left else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
