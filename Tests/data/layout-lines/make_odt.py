#!/usr/bin/env python3
"""Makes the ODT files of the lines test that are not in the shared corpus (whose ODT files are
snippets of a few lines, too short for a line set narrower or wider to move), and their
references. LibreOffice opens each DOCX and RTF fixture below, all of them full paragraphs in
several faces, sizes, spacings and indents, and saves it as ODT into odt-made/made-NAME.odt; then
it makes its PDF of that ODT file, whose lines (lines.py) are the reference
odt/made-NAME.odt.txt.gz. Run from any folder, with LibreOffice installed:

  Tests/data/layout-lines/make_odt.py
"""
import gzip
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import lines  # noqa: E402

FIXTURES = [
    "layout-fidelity/fixtures/lines_times.docx",
    "layout-fidelity/fixtures/lines_calibri.docx",
    "layout-fidelity/fixtures/lines_dejavu.docx",
    "layout-fidelity/fixtures/lines_courier.docx",
    "layout-fidelity/fixtures/spacing_exact.docx",
    "layout-margins/own-indents.docx",
    "layout-margins/indents.rtf",
    "layout-margins/own-indents.rtf",
    "rtf/pages/no_page.rtf",
]


def convert(src, fmt, outdir, profile):
    subprocess.run(["soffice", "-env:UserInstallation=file://" + profile, "--headless", "--norestore",
                    "--convert-to", fmt, "--outdir", outdir, src], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=600, check=True)
    out = os.path.join(outdir, os.path.splitext(os.path.basename(src))[0] + "." + fmt)
    if not os.path.exists(out):
        raise SystemExit("LibreOffice made no %s of %s" % (fmt, src))
    return out


def main():
    made = os.path.join(HERE, "odt-made")
    os.makedirs(made, exist_ok=True)
    version = lines.libreoffice_version()
    with tempfile.TemporaryDirectory(prefix="make-odt-") as work:
        profile = os.path.join(work, "profile")
        for fixture in FIXTURES:
            stem, ext = os.path.splitext(os.path.basename(fixture))
            name = "made-%s-%s.odt" % (stem, ext[1:])
            src = os.path.join(work, stem + ext)
            shutil.copy(os.path.join(DATA, fixture), src)
            odt = convert(src, "odt", work, profile)
            shutil.copy(odt, os.path.join(made, name))
            # The PDF of the ODT file as committed, under its committed name.
            again = os.path.join(work, "pdf")
            os.makedirs(again, exist_ok=True)
            shutil.copy(odt, os.path.join(again, name))
            pdf = convert(os.path.join(again, name), "pdf", again, profile)
            text = "made by " + version + "\n" + "\n".join(lines.describe(pdf, starts=True)) + "\n"
            with open(os.path.join(HERE, "odt", name + ".txt.gz"), "wb") as f:
                with gzip.GzipFile(filename="", mode="wb", fileobj=f, mtime=0, compresslevel=9) as z:
                    z.write(text.encode("utf-8"))
            print(name)


if __name__ == "__main__":
    main()
