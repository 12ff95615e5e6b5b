#!/usr/bin/env python3
"""Holds the outside tools the tests ask for against what scripts/setup installs.

Usage: check_outside_tools.py SOURCE_DIR

A test asks for an outside command or Python module in one way, KDN_REQUIRE_TOOL with
kdn::test::HaveCommand("name") or HavePythonModule("name") (Tests/support/RequireTool.h), so that
under CI=true a missing one fails instead of skipping. This check reads the tables of RequireTool.h
(each name with its Debian package) and the package list of scripts/setup, and fails when
- a name asked for is in no table, or is not a plain string (then it cannot be checked);
- a table's package is not in scripts/setup's list, or a table names a tool no test asks for;
- a test looks for a tool another way ("command -v", a Python import of its own,
  "test -x /usr/bin/..."), or skips with a message that something is not installed: such a test
  skips quietly in CI, where scripts/setup has installed everything.
Prints each fault and exits 1, or prints a line of what it checked and exits 0.
"""
import pathlib
import re
import sys

SUPPORT = pathlib.Path("Tests/support/RequireTool.h")

# Other ways of looking for a tool than the support's one.
OTHER_PROBES = [
    (re.compile(r"command -v"), "looks for a command with 'command -v'"),
    (re.compile(r"test -x /usr/bin/"), "looks for a command with 'test -x'"),
    (re.compile(r"python3[^\"]*\"?\s*-c\s*'import \w+(; print\(1\))?'"), "looks for a Python module itself"),
]
SKIP_INSTALLED = re.compile(r"GTEST_SKIP\(\)\s*<<[^;]*install", re.S)
CALL = re.compile(r"\b(HaveCommand|HavePythonModule)\(([^()]*)\)")


def tables(text):
    """The two tables of RequireTool.h: {name: package} for commands and for Python modules."""
    out = {}
    for table in ("kOutsideCommands", "kOutsidePythonModules"):
        m = re.search(table + r"\[\]\s*=\s*\{(.*?)\n\};", text, re.S)
        if not m:
            raise SystemExit(f"check_outside_tools: no table {table} in {SUPPORT}")
        out[table] = dict(re.findall(r'\{"([^"]+)",\s*"([^"]+)"\}', m.group(1)))
    return out["kOutsideCommands"], out["kOutsidePythonModules"]


def setup_packages(text):
    """The names in scripts/setup's packages=( ... ) list, comments left out."""
    m = re.search(r"^packages=\((.*?)^\)", text, re.S | re.M)
    if not m:
        raise SystemExit("check_outside_tools: no packages=( ... ) list in scripts/setup")
    names = set()
    for line in m.group(1).splitlines():
        names.update(line.split("#", 1)[0].split())
    return names


def main(argv):
    if len(argv) != 2:
        print(__doc__)
        return 2
    root = pathlib.Path(argv[1])
    commands, modules = tables((root / SUPPORT).read_text())
    installed = setup_packages((root / "scripts/setup").read_text())
    faults = []
    for kind, table in (("command", commands), ("Python module", modules)):
        for name, package in sorted(table.items()):
            if package not in installed:
                faults.append(f"{SUPPORT}: the {kind} {name} comes with {package}, which scripts/setup does not install")
    asked = set()
    files = sorted(p for p in (root / "Tests").rglob("*") if p.suffix in (".cpp", ".h") and p.is_file())
    for path in files:
        rel = path.relative_to(root)
        # Tests/data holds the fixtures; the test sources beside them (the datasets' tests) count.
        if rel.parts[:2] == ("Tests", "data") and len(rel.parts) > 3:
            continue
        text = path.read_text(errors="replace")
        if rel == SUPPORT:
            continue
        for m in CALL.finditer(text):
            line = text.count("\n", 0, m.start()) + 1
            arg = m.group(2).strip()
            lit = re.fullmatch(r'"([^"]+)"', arg)
            if not lit:
                faults.append(f"{rel}:{line}: {m.group(1)}({arg}): name the tool as a plain string, so it can be checked")
                continue
            name = lit.group(1)
            table = commands if m.group(1) == "HaveCommand" else modules
            asked.add(name)
            if name not in table:
                faults.append(f"{rel}:{line}: {m.group(1)}(\"{name}\") is in no table of {SUPPORT} (with its package)")
        for probe, why in OTHER_PROBES:
            for m in probe.finditer(text):
                line = text.count("\n", 0, m.start()) + 1
                faults.append(f"{rel}:{line}: {why}: use KDN_REQUIRE_TOOL with HaveCommand or HavePythonModule")
        for m in SKIP_INSTALLED.finditer(text):
            line = text.count("\n", 0, m.start()) + 1
            faults.append(f"{rel}:{line}: skips for something not installed: use KDN_REQUIRE_TOOL (CI fails then)")
    for name in sorted((set(commands) | set(modules)) - asked):
        faults.append(f"{SUPPORT}: {name} is asked for by no test: take it out of the table")
    for fault in faults:
        print(fault)
    if faults:
        print(f"check_outside_tools: {len(faults)} faults")
        return 1
    print(f"check_outside_tools: {len(asked)} tools asked for in {len(files)} files, "
          f"all installed by scripts/setup ({len(commands)} commands, {len(modules)} Python modules)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
