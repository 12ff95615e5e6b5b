#!/usr/bin/env python3
"""The growth checks: work that must grow with its input, counted exactly and held to a limit.

  growth_checks.py BUILD_DIR [NAME ...]

BUILD_DIR is a build tree without sanitizers (valgrind cannot run beside them) holding the growth
benchmark programs and the program quorvel. Each check counts, under callgrind, the instructions of
one piece of work at two sizes (a growth benchmark program started as "--counted CASE SIZE", see
Bench/CountedWork.h), and compares the work per item at the larger size with that at the smaller:
1 where the work grows with its input, the ratio of the sizes where it grows with its square. The
font cache's check counts a whole conversion of the one-page sample with a cache of its answers
and with one grown by many families more, its instructions and its system calls (a cache answered
by reads of its file costs calls, not instructions). A check over its limit, or one that cannot run,
fails: the exit status is the number of failed checks. The sizes are small, so that all the checks
take a few minutes on two cores.
"""
import os
import shutil
import subprocess
import sys
import tempfile

# name: (program, case, small size, large size, limit on the work per item, large over small)
CHECKS = {
    "css-repeated-rule": ("bench_html_style_rules", "RepeatedRules", 4000, 16000, 1.5),
    "css-general-sibling": ("bench_html_combinator_growth", "GeneralSibling", 3000, 12000, 1.5),
    "css-adjacent-sibling": ("bench_html_combinator_growth", "AdjacentSibling", 3000, 12000, 1.5),
    # N rules "div.dI p" over N divs side by side, each of one rule's class holding a paragraph: a
    # paragraph is matched against the rules whose ancestor it has, not against every rule.
    "css-descendant-rules": ("bench_html_combinator_growth", "ManyRulesSideBySide", 2000, 4000, 1.5),
    "rtf-style-names": ("bench_rtf_style_growth", "StyleNames", 500, 2000, 1.5),
}
# The font cache: the families added to grow it (some 12 MB, what years of files may name), and
# the limit on both ratios.
FONT_CACHE_FAMILIES = 100000
FONT_CACHE_LIMIT = 1.1

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def program(build, name):
    for folder, _, files in os.walk(build):
        if name in files and os.access(os.path.join(folder, name), os.X_OK):
            return os.path.join(folder, name)
    raise RuntimeError("no program %s in %s" % (name, build))


def counted(command, env=None, systime=False):
    """{event: count} of callgrind's totals for COMMAND (a list)."""
    with tempfile.TemporaryDirectory(prefix="growth-") as folder:
        out = os.path.join(folder, "callgrind.out")
        head = ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out]
        if systime:
            head.append("--collect-systime=yes")
        else:
            head.append("--collect-atstart=no")
        r = subprocess.run(head + command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env, text=True)
        if r.returncode != 0 or not os.path.exists(out):
            raise RuntimeError("callgrind could not run %s: %s" % (" ".join(command), r.stderr[-600:]))
        events, totals = [], []
        with open(out) as f:
            for line in f:
                if line.startswith("events:"):
                    events = line.split()[1:]
                elif line.startswith("totals:") or line.startswith("summary:"):
                    totals = [int(v) for v in line.split()[1:]]
        if not events or not totals:
            raise RuntimeError("callgrind wrote no totals for " + " ".join(command))
        return dict(zip(events, totals))


def verdict(what, small, large, items, limit):
    """Prints a check's figures; true when it keeps its limit."""
    ratio = (large / items[1]) / (small / items[0]) if small else float("inf")
    kept = ratio <= limit
    print("%s: %d and %d at %d and %d, per item %.3f times, limit %.2f: %s" %
          (what, small, large, items[0], items[1], ratio, limit, "kept" if kept else "OVER THE LIMIT"), flush=True)
    return kept


def check_case(build, name):
    prog, case, small, large, limit = CHECKS[name]
    path = program(build, prog)
    a = counted([path, "--counted", case, str(small)])["Ir"]
    b = counted([path, "--counted", case, str(large)])["Ir"]
    return verdict(name + " instructions", a, b, (small, large), limit)


def check_font_cache(build):
    quorvel = program(build, "quorvel")
    grow = program(build, "bench_font_cache_growth")
    sample = os.path.join(SOURCE, "Tools", "samples", "sample.docx")
    with tempfile.TemporaryDirectory(prefix="growth-fonts-") as work:
        small, large = os.path.join(work, "small"), os.path.join(work, "large")
        pdf = os.path.join(work, "out.pdf")
        sizes = []
        for cache, families in ((small, 0), (large, FONT_CACHE_FAMILIES)):
            env = dict(os.environ, XDG_CACHE_HOME=cache)
            # A call makes the cache (its folder is among what its answers depend on), then it is
            # written whole with the synthetic families, and a call checks it is taken.
            for command in ([quorvel, "convert", sample, pdf], [grow, "--grow-cache", cache, str(families)],
                            [quorvel, "convert", sample, pdf]):
                if subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                  timeout=600).returncode != 0:
                    raise RuntimeError("failed: " + " ".join(command))
            sizes.append(sum(e.stat().st_size for e in os.scandir(os.path.join(cache, "quorvel"))))
        print("font caches of %d and %d bytes (%d families more)" % (sizes[0], sizes[1], FONT_CACHE_FAMILIES))
        a, b = (counted([quorvel, "convert", sample, pdf], dict(os.environ, XDG_CACHE_HOME=c), systime=True)
                for c in (small, large))
        kept = verdict("font-cache instructions", a["Ir"], b["Ir"], (1, 1), FONT_CACHE_LIMIT)
        return verdict("font-cache system calls", a["sysCount"], b["sysCount"], (1, 1), FONT_CACHE_LIMIT) and kept


def main(argv):
    if len(argv) < 2 or argv[1].startswith("-"):
        print(__doc__, file=sys.stderr)
        return 2
    if not shutil.which("valgrind"):
        print("growth checks: valgrind is not installed", file=sys.stderr)
        return 1
    names = argv[2:] or list(CHECKS) + ["font-cache"]
    failed = 0
    for name in names:
        try:
            kept = check_font_cache(argv[1]) if name == "font-cache" else check_case(argv[1], name)
        except (RuntimeError, KeyError, subprocess.TimeoutExpired) as e:
            print("%s: cannot be checked: %s" % (name, e), flush=True)
            kept = False
        failed += not kept
    print("growth checks: %d of %d over their limit or not run" % (failed, len(names)))
    return failed


if __name__ == "__main__":
    sys.exit(main(sys.argv))
