#!/usr/bin/env python3
"""House rules that the compiler cannot see, checked over the library sources.

  house_check.py LAYERS_FILE

LAYERS_FILE is written by CMake at configure time (<build>/layers.txt), one library a line in
the order of the layers: "library|dependency;...|prefix=folder;...".

1. Layers: a file of a library includes only headers of its own folders and of the libraries
   it depends on, directly or through them ("model/X.h" from the foundation points up and is
   refused), and never reaches out of its folder with "../".

Prints one line per finding ("file:line: ...") and exits 1 if there is any. Standard library
only, one pass over the text: it runs in CI beside the tests.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')
SOURCES = ('.h', '.hpp', '.cpp', '.inc')


def read_layers(path):
    libs = []
    with open(path, encoding='utf-8') as f:
        text = f.read()
    for line in text.split('\n'):
        if not line:
            continue
        name, deps, folders = (line.split('|') + ['', ''])[:3]
        own = []
        for entry in filter(None, folders.split(';')):
            prefix, _, folder = entry.partition('=')
            own.append((prefix, folder))
        libs.append((name, [d for d in deps.split(';') if d], own))
    return libs


def visible_prefixes(libs):
    """For each library, the include prefixes it may use: its own and those below it."""
    by_name = {name: (deps, own) for name, deps, own in libs}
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

    return {name: walk(name) for name, _, _ in libs}


def check_file(path, lib, allowed, owner_of, findings):
    try:
        with open(path, encoding='utf-8', errors='replace') as f:
            lines = f.read().split('\n')
    except OSError:
        return
    in_block = False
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
            if '..' in target.split('/'):
                findings.append(f'{path}:{number}: includes "{target}" out of its folder; '
                                'include it by its prefix')
                continue
            parts = target.split('/')
            if parts[0] == 'quorvel' and len(parts) > 2:
                parts = parts[1:]
            if len(parts) > 1 and parts[0] in owner_of and parts[0] not in allowed:
                findings.append(f'{path}:{number}: includes "{target}" of {owner_of[parts[0]]}, '
                                f'which {lib} does not stand on (the include points up or '
                                'across the layers)')


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    libs = read_layers(argv[1])
    visible = visible_prefixes(libs)
    owner_of = {}
    for name, _, own in libs:
        for prefix, _ in own:
            owner_of.setdefault(prefix, name)
    findings = []
    for name, _, own in libs:
        for _, folder in own:
            for root, _, files in os.walk(folder, followlinks=False):
                for f in sorted(files):
                    if f.endswith(SOURCES):
                        check_file(os.path.join(root, f), name, visible[name], owner_of, findings)
    for finding in findings:
        print(finding)
    return 1 if findings else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
