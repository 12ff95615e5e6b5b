#!/usr/bin/env python3
"""The growth checks: work that must grow with its input, counted exactly and held to a limit.

  growth_checks.py BUILD_DIR [NAME ...]

BUILD_DIR is a build tree without sanitizers (valgrind cannot run beside them) holding the program
quorvel and the growth benchmark programs. Each check counts, under callgrind, the instructions of
one piece of work at three sizes, 0, N and 4N: a whole `quorvel convert` of a file that
Bench/growth_files.py makes holding that many of one thing (paragraphs, notes, bookmarks...), or
one case of a growth benchmark program started as "--counted CASE SIZE" or "--counted CASE FILE"
(Bench/CountedWork.h), which counts the case's work alone. The work at size 0 (the program's start,
its fonts, an empty document) is taken off the others, and the work per item at 4N is compared
with that at N: 1 where the work grows with its input, 4 where it grows with its square.

Why the limit is LIMIT: the work is F + aN + bN² (F the fixed part taken off), so the work per
item is a + bN and the ratio from N to 4N is (a + 4bN) / (a + bN) = 1 + 3q / (1 + q), where
q = bN / a is the quadratic term's share of the linear work at N. A quadratic term a fifth of the
linear work (q = 0.2) gives 1 + 0.6 / 1.2 = 1.5 exactly, so the limit must stand below 1.5 for such
a term to fail: at 1.4 every q from 0.4 / 2.6 = 0.154 up fails. The room left between 1 and 1.4 is
for what is linear but not quite (sorted containers and halving searches, a log factor: all of a
case's work in them would give log(4N) / log(N), some 1.2 at N = 1,000; a hash table's growth).
The sizes are chosen so that the cost that each check guards against, put back, gives q of 0.2 or
more at N (the checks' figures with it are in the issue notes), and so that all the checks take a
few minutes on two cores.

The font cache's check counts a whole conversion of the one-page sample with a cache of its own
answers and with one grown as conversions grow it: by conversions that each name families no
earlier one named, whose answers are added at the cache's end, up to their bound; its
instructions and its system calls (a cache answered by reads of its file costs calls, not
instructions), limit 1.1 on both.

The corpus's checks (Bench/growth_corpus.py) grow the shared corpus's files by repeating their
bodies, a cover of the kinds of element they hold: "corpus" names them all.

The per-page checks convert the big files of ../shared/perf (skipped when it is absent, which CI
never is) and hold their instructions per page within a few per cent of the figure recorded here.

A check over its limit, or one that cannot run, fails: the exit status is the number of failed
checks. A check listed in KNOWN_OVER (a path known to cost the square of its count, with the
reason) is run and printed but does not fail when over; one that keeps its limit fails until it
is taken off the list, so that the list stays true. Checks run in parallel, as many at a time as
the machine has processors (JOBS in the environment sets it).
"""
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import growth_files  # noqa: E402

# The corpus's checks (Bench/growth_corpus.py) use this module's helpers: run as a program, it is
# the module they import.
sys.modules.setdefault("growth_checks", sys.modules[__name__])
import growth_corpus  # noqa: E402

LIMIT = 1.4

# name: (kind of Bench/growth_files.py, the output's extension, N). Each count through load, layout
# and PDF, and through the DOCX save where the count is something a save writes.
CONVERTS = {
    # A walk of the paragraph list for each paragraph painted (some 40 instructions a step) is over
    # the limit from some 700 paragraphs to PDF.
    "paragraphs-pdf": ("paragraphs", "pdf", 1000),
    "paragraphs-docx": ("paragraphs", "docx", 1000),
    "paragraphs-html-pdf": ("paragraphs-html", "pdf", 1000),
    "paragraphs-rtf-pdf": ("paragraphs-rtf", "pdf", 1000),
    # One paragraph of one run: every row is laid out and painted from the same run.
    "run-length-pdf": ("run-length", "pdf", 1000),
    # One run of N characters over N / 3000 pages, ending in a word of a complex script: each page
    # painted asks whether the run is set in the complex-script values (a look at the whole run,
    # with a copy, each time is over the limit from some 20,000 characters). The second run's
    # complex-script values differ from its plain ones, so that its text is read.
    "run-chars-pdf": ("run-chars", "pdf", 30000),
    "run-chars-cs-pdf": ("run-chars-cs", "pdf", 30000),
    # The same run set large, a page for some 110 characters: a look at the whole run for each
    # page painted (1.25 instructions a character) is over the limit here.
    "run-chars-cs-pages-pdf": ("run-chars-cs-pages", "pdf", 50000),
    # One paragraph of many runs (underlined, as links are): each row finds its first run, each
    # underline its neighbours'.
    "paragraph-runs-pdf": ("paragraph-runs", "pdf", 1000),
    # One paragraph of runs in three scripts in turn, each naming its East-Asian and complex-script
    # faces: each run measured and painted is set in the face its text's script names, from what
    # was read of its text once.
    "script-runs-pdf": ("script-runs", "pdf", 1000),
    # One word: it is cut into rows, each measured.
    "word-length-pdf": ("word-length", "pdf", 5000),
    "table-rows-pdf": ("table-rows", "pdf", 300),
    "table-rows-docx": ("table-rows", "docx", 400),
    "table-cells-pdf": ("table-cells", "pdf", 800),
    "table-cells-docx": ("table-cells", "docx", 800),
    # The notes' own look-up by the reader (a search of all the notes for each reference, some 3
    # instructions a step) is a fifth of a note's work to DOCX or RTF at 3,000 and a third of it to
    # text: it fails these plainly (1.6 and more). To PDF a note costs five times as much (the notes
    # area): that check guards layout's costs, which are larger a step.
    "notes-pdf": ("notes", "pdf", 500),
    "notes-txt": ("notes", "txt", 3000),
    "notes-rtf": ("notes", "rtf", 4000),
    "notes-docx": ("notes", "docx", 4000),
    "comments-docx": ("comments", "docx", 3000),
    "comments-txt": ("comments", "txt", 2000),
    "bookmarks-txt": ("bookmarks", "txt", 1000),
    "bookmarks-docx": ("bookmarks", "docx", 1000),
    "links-docx": ("links", "docx", 1000),
    # Twenty links a paragraph: the work of a link without a paragraph's own (a paragraph's
    # layout and painting is most of a link's work when each stands alone, which hid the search of
    # the relationships for each link: 1.2 at 600).
    "links-pdf": ("links-dense", "pdf", 1000),
    "pictures-docx": ("pictures", "docx", 1500),
    "pictures-pdf": ("pictures", "pdf", 150),
    # One page each, under one header: each page's header is found.
    "sections-pdf": ("sections", "pdf", 400),
    "revisions-docx": ("revisions", "docx", 1000),
    "style-chains-pdf": ("style-chains", "pdf", 500),
    "style-chains-docx": ("style-chains", "docx", 1000),
    "list-items-pdf": ("list-items", "pdf", 500),
    "list-items-docx": ("list-items", "docx", 1000),
    # Each list instance of a file is a list of the model's, found by its id for every paragraph.
    "list-instances-pdf": ("list-instances", "pdf", 500),
    "list-instances-docx": ("list-instances", "docx", 1000),
    # One paragraph of N stops: each stop is read and put in its place, each tab finds its stop
    # (a re-sort for each stop added cost the cube of the stops of one paragraph).
    "tab-stops-pdf": ("tab-stops-one", "pdf", 1000),
    "tab-stops-rtf-txt": ("tab-stops-rtf", "txt", 100),
    # A paragraph of page breaks: whether only breaks stand before each is found once for the
    # paragraph, not by a scan from its start for each break.
    "page-breaks-rtf-pdf": ("page-breaks-rtf", "pdf", 500),
    "field-pieces-txt": ("field-pieces", "txt", 500),
    "field-pieces-docx": ("field-pieces", "docx", 500),
    # The package's parts and content types: each override listed is found by its name (a search
    # of the list for each was some 20 instructions a step, 75 s for 80,000 entries).
    "content-types-txt": ("content-types", "txt", 500),
    "content-types-docx": ("content-types", "docx", 500),
    # A header and a footer part of its own for each one-page section: each part's relationship and
    # content type is found, read and written.
    "section-parts-txt": ("section-parts", "txt", 200),
    "section-parts-docx": ("section-parts", "docx", 200),
    "section-parts-pdf": ("section-parts", "pdf", 100),
    # One page each, under one footer of the page's number: each page's number is found from the
    # page before's (counted from the first page, with each section's setup read again, 2.3 times).
    "section-page-numbers-pdf": ("section-page-numbers", "pdf", 100),
    # One thread of comments each answering the one before: each answer finds its parent (the
    # save's search for it, some 2 instructions a step, is a quarter of a comment's work at 4,000).
    "comment-replies-txt": ("comment-replies", "txt", 2000),
    "comment-replies-docx": ("comment-replies", "docx", 4000),
    "comment-replies-pdf": ("comment-replies", "pdf", 300),
    # Each count of the readers through a save as text too: a reader's search of the items before
    # each (some 10 instructions a step) is a fifth or more of an item's work there at these sizes,
    # where a PDF's layout and painting (100,000 to 250,000 instructions an item) would hide it; the
    # PDF and DOCX checks guard layout's, painting's and the save's costs.
    "endnotes-txt": ("endnotes", "txt", 3000),
    "text-boxes-txt": ("text-boxes", "txt", 1500),
    "content-controls-txt": ("content-controls", "txt", 1500),
    "equations-txt": ("equations", "txt", 1500),
    "kept-items-txt": ("kept-items", "txt", 1500),
    "table-rows-html-txt": ("table-rows-html", "txt", 1500),
    "table-rows-rtf-txt": ("table-rows-rtf", "txt", 1500),
    "paragraphs-odt-txt": ("paragraphs-odt", "txt", 3000),
    "paragraph-runs-odt-txt": ("paragraph-runs-odt", "txt", 3000),
    "table-rows-odt-txt": ("table-rows-odt", "txt", 1500),
    # Under the reader's bound of a thousand sections at 4N.
    "sections-odt-txt": ("sections-odt", "txt", 240),
    "notes-odt-txt": ("notes-odt", "txt", 1500),
    "notes-txt": ("notes", "txt", 3000),
    "endnotes-pdf": ("endnotes", "pdf", 300),
    "endnotes-docx": ("endnotes", "docx", 500),
    "text-boxes-pdf": ("text-boxes", "pdf", 300),
    "text-boxes-docx": ("text-boxes", "docx", 500),
    "content-controls-pdf": ("content-controls", "pdf", 500),
    "content-controls-docx": ("content-controls", "docx", 500),
    "equations-pdf": ("equations", "pdf", 300),
    "equations-docx": ("equations", "docx", 500),
    # Rows and cells of properties the model does not hold, kept as read and written back.
    "kept-items-docx": ("kept-items", "docx", 500),
    "kept-items-pdf": ("kept-items", "pdf", 300),
    "table-rows-html-pdf": ("table-rows-html", "pdf", 300),
    "table-rows-rtf-pdf": ("table-rows-rtf", "pdf", 300),
    "table-rows-rtf-docx": ("table-rows-rtf", "docx", 400),
    "paragraphs-odt-pdf": ("paragraphs-odt", "pdf", 1000),
    "paragraphs-odt-docx": ("paragraphs-odt", "docx", 1000),
    "paragraph-runs-odt-pdf": ("paragraph-runs-odt", "pdf", 1000),
    "table-rows-odt-pdf": ("table-rows-odt", "pdf", 300),
    "sections-odt-pdf": ("sections-odt", "pdf", 200),
    "notes-odt-pdf": ("notes-odt", "pdf", 300),
    "notes-odt-docx": ("notes-odt", "docx", 1000),
}
# name: (program, case, N, kind of Bench/growth_files.py whose file of size N the case takes, or
# None where the case takes N itself).
CASES = {
    "accept-all": ("bench_document_growth", "AcceptAll", 60, "revisions"),
    "reject-all": ("bench_document_growth", "RejectAll", 60, "revisions"),
    # Through the interface: a table of N rows of 10 columns.
    "table-add-rows": ("bench_document_growth", "AddRows", 150, None),
    "css-repeated-rule": ("bench_html_style_rules", "RepeatedRules", 2000, None),
    "css-general-sibling": ("bench_html_combinator_growth", "GeneralSibling", 1000, None),
    "css-adjacent-sibling": ("bench_html_combinator_growth", "AdjacentSibling", 1000, None),
    # N rules "div.dI p" over N divs side by side, each of one rule's class holding a paragraph: a
    # paragraph is matched against the rules whose ancestor it has, not against every rule.
    "css-descendant-rules": ("bench_html_combinator_growth", "ManyRulesSideBySide", 500, None),
    "rtf-style-names": ("bench_rtf_style_growth", "StyleNames", 500, None),
    # A list report's run over N records in memory: a paragraph of fields for each record.
    "report-records": ("bench_report_run", "ListRecords", 1500, None),
}
# Checks of paths still known to cost the square of their count, with the reason. Each is run and
# printed; it fails only when it keeps its limit (then it belongs off this list).
KNOWN_OVER = {}

# The font cache: conversions that each name this many families no other names grow it (some 27 KB
# each), to near the bound of its added answers (256 KB); the limit on both ratios.
FONT_CACHE_FAMILIES = 60
FONT_CACHE_CONVERSIONS = 9
FONT_CACHE_LIMIT = 1.1

# The big files of ../shared/perf: (file, what it is converted to first or None, instructions per
# page recorded, pages recorded). The 500-section DOCX, and the HTML the program makes of it. The
# limit is the recorded figure and a few per cent; a mend that lowers the cost records its figure
# here (the counts are of this build's own code and the libraries the set-up installs).
# Raised once, with its cause: the DOCX reader keeps every child and attribute it does not take,
# with its item, for a save (4820343 before, 6153439 after). Lowered again by that keeping's own
# cost: one writer for all the items of a load instead of one (and a stream) per item, objects known
# as generated without a cast, and only the children a property element holds looked at.
PER_PAGE = {
    "synthetic-500-docx-pdf": ("synthetic-500.docx", None, 5500676, 275),
    "synthetic-500-html-pdf": ("synthetic-500.docx", "html", 7515159, 273),
}
PER_PAGE_LIMIT = 1.03

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PRINT = threading.Lock()


def say(text):
    with PRINT:
        print(text, flush=True)


def program(build, name):
    for folder, _, files in os.walk(build):
        if name in files and os.access(os.path.join(folder, name), os.X_OK):
            return os.path.abspath(os.path.join(folder, name))
    raise RuntimeError("no program %s in %s" % (name, build))


def counted(command, env=None, systime=False, whole=False):
    """{event: count} of callgrind's totals for COMMAND (a list): the whole process where WHOLE,
    else what the program counts itself (CountedWork.h)."""
    with tempfile.TemporaryDirectory(prefix="growth-") as folder:
        out = os.path.join(folder, "callgrind.out")
        head = ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out]
        if systime:
            head.append("--collect-systime=yes")
        if not whole:
            head.append("--collect-atstart=no")
        r = subprocess.run(head + command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env, text=True,
                           cwd=folder)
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


def growth(name, works, n):
    """The check's line and the ratio of the work per item at 4N to that at N; WORKS at 0, N, 4N."""
    base, small, large = works
    per_small, per_large = (small - base) / n, (large - base) / (4 * n)
    ratio = per_large / per_small if per_small > 0 else float("inf")
    line = "%s: %d, %d and %d instructions at 0, %d and %d; per item %.0f and %.0f, %.3f times, limit %.2f" % (
        name, base, small, large, n, 4 * n, per_small, per_large, ratio, LIMIT)
    return line, ratio


def judged(name, line, kept):
    """The verdict of a check, KNOWN_OVER taken into account: true when it passes."""
    if name in KNOWN_OVER:
        if kept:
            say("%s: kept, but listed as known over the limit (%s): take it off KNOWN_OVER" % (line, KNOWN_OVER[name]))
            return False
        say("%s: OVER THE LIMIT, known: %s" % (line, KNOWN_OVER[name]))
        return True
    say("%s: %s" % (line, "kept" if kept else "OVER THE LIMIT"))
    return kept


def fonts_known(quorvel, work):
    """The environment of a conversion whose font lookups are answered by a cache of its own (in
    WORK), so that whether fontconfig starts depends on nothing outside the check: filled with
    the one-page sample's answers."""
    env = dict(os.environ, XDG_CACHE_HOME=os.path.join(work, "cache"))
    convert(quorvel, os.path.join(SOURCE, "Tools", "samples", "sample.docx"), os.path.join(work, "sample.pdf"), env)
    return env


def convert(quorvel, source, out, env):
    if subprocess.run([quorvel, "convert", source, out], env=env, stdout=subprocess.DEVNULL,
                      stderr=subprocess.DEVNULL, timeout=600).returncode != 0:
        raise RuntimeError("failed: quorvel convert %s %s" % (source, out))


def check_convert(build, name):
    kind, ext, n = CONVERTS[name]
    quorvel = program(build, "quorvel")
    suffix = "." + kind.rsplit("-", 1)[1] if kind.rsplit("-", 1)[-1] in ("html", "rtf", "odt", "doc") else ".docx"
    with tempfile.TemporaryDirectory(prefix="growth-files-") as work:
        env = fonts_known(quorvel, work)
        out = os.path.join(work, "out." + ext)
        sources = []
        for size in (0, n, 4 * n):
            sources.append(os.path.join(work, "in-%d%s" % (size, suffix)))
            with open(sources[-1], "wb") as f:
                f.write(growth_files.KINDS[kind](size))
        # The file's fonts are looked up once before any count, so that no count holds
        # fontconfig's start.
        convert(quorvel, sources[1], out, env)
        works = [counted([quorvel, "convert", source, out], env=env, whole=True)["Ir"] for source in sources]
    line, ratio = growth(name, works, n)
    return judged(name, line, ratio <= LIMIT)


def check_case(build, name):
    prog, case, n, kind = CASES[name]
    path = program(build, prog)
    works = []
    with tempfile.TemporaryDirectory(prefix="growth-files-") as work:
        for size in (0, n, 4 * n):
            argument = str(size)
            if kind:
                argument = os.path.join(work, "in-%d.docx" % size)
                with open(argument, "wb") as f:
                    f.write(growth_files.KINDS[kind](size))
            works.append(counted([path, "--counted", case, argument])["Ir"])
    line, ratio = growth(name, works, n)
    return judged(name, line, ratio <= LIMIT)


def cache_bytes(cache):
    return sum(e.stat().st_size for e in os.scandir(os.path.join(cache, "quorvel")))


def cache_content(cache):
    files = [e.path for e in os.scandir(os.path.join(cache, "quorvel"))]
    if len(files) != 1:
        raise RuntimeError("%d font cache files in %s" % (len(files), cache))
    with open(files[0], "rb") as f:
        return f.read()


def check_font_cache(build):
    quorvel = program(build, "quorvel")
    sample = os.path.join(SOURCE, "Tools", "samples", "sample.docx")
    with tempfile.TemporaryDirectory(prefix="growth-fonts-") as work:
        small, large = os.path.join(work, "small"), os.path.join(work, "large")
        pdf = os.path.join(work, "out.pdf")

        def run(cache, source):
            r = subprocess.run([quorvel, "convert", source, pdf], env=dict(os.environ, XDG_CACHE_HOME=cache),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
            if r.returncode != 0:
                raise RuntimeError("failed: quorvel convert " + source)

        for cache in (small, large):
            run(cache, sample)
        # The sample's answers are written whole by the first call; each later call adds its own
        # answers at the end (what it wrote before stays as it was), up to their bound.
        whole = cache_bytes(large)
        before = cache_content(large)
        for i in range(FONT_CACHE_CONVERSIONS):
            rtf = os.path.join(work, "names-%d.rtf" % i)
            with open(rtf, "wb") as f:
                f.write(growth_files.font_names(i * FONT_CACHE_FAMILIES, FONT_CACHE_FAMILIES))
            run(large, rtf)
            now = cache_content(large)
            if len(now) <= len(before) or not now.startswith(before):
                raise RuntimeError("conversion %d did not add to the cache's end" % (i + 1))
            before = now
        for cache in (small, large):
            run(cache, sample)
        say("font caches of %d and %d bytes (%d added at the end by %d conversions)" %
            (cache_bytes(small), cache_bytes(large), cache_bytes(large) - whole, FONT_CACHE_CONVERSIONS))
        a, b = (counted([quorvel, "convert", sample, pdf], dict(os.environ, XDG_CACHE_HOME=c), systime=True,
                        whole=True) for c in (small, large))
        kept = True
        for what, event in (("instructions", "Ir"), ("system calls", "sysCount")):
            ratio = b[event] / a[event]
            kept = judged("font-cache-%s" % what.replace(" ", "-"),
                          "font-cache %s: %d and %d, %.3f times, limit %.2f" % (what, a[event], b[event], ratio,
                                                                               FONT_CACHE_LIMIT),
                          ratio <= FONT_CACHE_LIMIT) and kept
        return kept


def pdf_pages(path):
    with open(path, "rb") as f:
        return len(re.findall(rb"/Type\s*/Page(?![a-zA-Z])", f.read()))


def check_per_page(build, name):
    source, first, recorded, recorded_pages = PER_PAGE[name]
    shared = os.environ.get("QUORVEL_SHARED") or os.path.join(SOURCE, "..", "shared")
    path = os.path.join(shared, "perf", source)
    if not os.path.exists(path):
        if os.environ.get("CI") == "true":
            raise RuntimeError("no %s under CI" % path)
        say("%s: skipped, no %s" % (name, path))
        return True
    quorvel = program(build, "quorvel")
    with tempfile.TemporaryDirectory(prefix="growth-pages-") as work:
        env = fonts_known(quorvel, work)
        if first:
            made = os.path.join(work, "in." + first)
            convert(quorvel, path, made, env)
            path = made
        pdf = os.path.join(work, "out.pdf")
        # Once before the count, so that the file's font lookups are in the cache.
        convert(quorvel, path, pdf, env)
        work_done = counted([quorvel, "convert", path, pdf], env=env, whole=True)["Ir"]
        pages = pdf_pages(pdf)
    per_page = work_done / pages if pages else float("inf")
    ratio = per_page / recorded
    return judged(name, "%s: %d instructions for %d pages (recorded %d), %.0f a page, recorded %d, %.3f times, "
                  "limit %.2f" % (name, work_done, pages, recorded_pages, per_page, recorded, ratio, PER_PAGE_LIMIT),
                  ratio <= PER_PAGE_LIMIT)


def run_check(build, name):
    try:
        if name == "font-cache":
            return check_font_cache(build)
        if name in PER_PAGE:
            return check_per_page(build, name)
        if name in CONVERTS:
            return check_convert(build, name)
        return check_case(build, name)
    except (RuntimeError, KeyError, OSError, subprocess.TimeoutExpired) as e:
        say("%s: cannot be checked: %s" % (name, e))
        return False


def main(argv):
    if len(argv) < 2 or argv[1].startswith("-"):
        print(__doc__, file=sys.stderr)
        return 2
    if not shutil.which("valgrind"):
        print("growth checks: valgrind is not installed", file=sys.stderr)
        return 1
    # The longest first, so that the last to start are short.
    names = argv[2:] or list(PER_PAGE) + ["font-cache", "corpus"] + list(CONVERTS) + list(CASES)
    unknown = [n for n in names if n not in CONVERTS and n not in CASES and n not in PER_PAGE and
               n not in ("font-cache", "corpus")]
    if unknown:
        print("growth checks: no check %s" % ", ".join(unknown), file=sys.stderr)
        return 2
    work = []
    for name in names:
        if name != "corpus":
            work.append(lambda name=name: run_check(argv[1], name))
            continue
        try:
            work += [lambda check=check: check(argv[1]) for _, check in growth_corpus.checks()]
        except RuntimeError as e:
            say("corpus: cannot be checked: %s" % e)
            work.append(lambda: False)
    jobs = int(os.environ.get("JOBS") or os.cpu_count() or 1)
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        results = list(pool.map(lambda check: check(), work))
    failed = results.count(False)
    print("growth checks: %d of %d over their limit or not run" % (failed, len(work)))
    return failed


# Word 97-2003 files (Bench/growth_files.py's kinds "...-doc", written by Tests/support/word97.py):
# each count of the DOC reader through a save as text, PDF and the DOCX save. As text an item
# costs least (6,000 to 70,000 instructions), so that a search of the items before each by the
# reader (some 15 to 50 instructions a step) is over the limit there at these sizes, and through
# the DOCX save for paragraphs, runs and sections (600 of them, a few instructions a page); the
# PDFs of rows, sections and notes (200,000 instructions and more an item) guard the larger steps
# of layout and painting, a search of some 800 to 900 instructions a step.
CONVERTS.update({
    "paragraphs-doc-txt": ("paragraphs-doc", "txt", 3000),
    "paragraphs-doc-pdf": ("paragraphs-doc", "pdf", 1000),
    "paragraphs-doc-docx": ("paragraphs-doc", "docx", 1000),
    "runs-doc-txt": ("runs-doc", "txt", 3000),
    "runs-doc-pdf": ("runs-doc", "pdf", 1000),
    "runs-doc-docx": ("runs-doc", "docx", 1000),
    "table-rows-doc-txt": ("table-rows-doc", "txt", 1500),
    "table-rows-doc-pdf": ("table-rows-doc", "pdf", 300),
    "table-rows-doc-docx": ("table-rows-doc", "docx", 400),
    "sections-doc-txt": ("sections-doc", "txt", 240),
    "sections-doc-pdf": ("sections-doc", "pdf", 200),
    "sections-doc-docx": ("sections-doc", "docx", 600),
    "footnotes-doc-txt": ("footnotes-doc", "txt", 3000),
    "footnotes-doc-pdf": ("footnotes-doc", "pdf", 300),
    "footnotes-doc-docx": ("footnotes-doc", "docx", 1000),
    "endnotes-doc-txt": ("endnotes-doc", "txt", 3000),
    "endnotes-doc-pdf": ("endnotes-doc", "pdf", 300),
    "endnotes-doc-docx": ("endnotes-doc", "docx", 1000),
})


if __name__ == "__main__":
    sys.exit(main(sys.argv))
