#!/usr/bin/python3
"""Makes the fixtures of Tests/KDN/layout/test_KDNEvenPageStories.cpp (run from any folder): files
whose sections have even-page headers and footers of their own, on letter pages with 1 in margins
(a body 648 pt high), header and footer 0.5 in from the edges, Liberation Serif 12 pt. Each section
starts a page and holds 110 paragraphs "SnPm" (three pages). With --reference also
<name>-<extension>.stories: per page of LibreOffice's PDF of the file (pdftotext -bbox), a line
"N HEAD | FOOT" with the words above the top margin and below the bottom one. With --doc also
LibreOffice's Word 97-2003 file of each (<name>.doc; its stories with --reference as well).

second_even.rtf: even pages have their own (\\facingp); the first section names a default header
"OneHead" and footer "OneFoot" only, the second an even-page header "TwoEven" and a default one
"TwoHead" of its own: the second section's even pages show TwoEven, its odd ones TwoHead, and both
OneFoot; the first section's even pages show no header and no footer.
third_goes_on.rtf: of three sections the first names a default header "OneHead" only, the second
an even-page footer "TwoEvenFoot" and a default footer "TwoFoot", the third names none and goes on
with the second's: the even pages of the second and third sections show TwoEvenFoot.
even_header_only.rtf, even_footer_only.rtf: one section, even pages have their own (\\facingp); the
first names a default header "OddHead", an even-page one "EvenHead" and a default footer "OddFoot"
but no even-page footer, the second the same with headers and footers swapped ("OddFoot",
"EvenFoot", "OddHead"): even pages show no footer (no header) of their own.
"""
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
PARAS = 110


def story(keyword, text):
    return f'{{\\{keyword}\\pard\\plain\\f0\\fs24 {text}\\par}}'


def rtf(name, sections):
    """sections: per section, the header and footer groups it names (keyword, text)."""
    out = ('{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Liberation Serif;}}\\facingp'
           '\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440\n')
    for s, groups in enumerate(sections, 1):
        if s > 1:
            out += '\\sect'
        out += '\\sectd\\sbkpage\\headery720\\footery720\n'
        out += ''.join(story(k, t) for k, t in groups) + '\n'
        out += ''.join(f'\\pard\\plain\\f0\\fs24 S{s}P{m}\\par\n' for m in range(1, PARAS + 1))
    out += '}\n'
    with open(os.path.join(HERE, name), 'w', newline='') as f:
        f.write(out)


def second_even():
    rtf('second_even.rtf', [[('header', 'OneHead'), ('footer', 'OneFoot')],
                            [('headerl', 'TwoEven'), ('headerr', 'TwoHead')]])


def third_goes_on():
    rtf('third_goes_on.rtf', [[('header', 'OneHead')],
                              [('footerl', 'TwoEvenFoot'), ('footerr', 'TwoFoot')],
                              []])


def even_header_only():
    rtf('even_header_only.rtf', [[('header', 'OddHead'), ('headerl', 'EvenHead'), ('footer', 'OddFoot')]])


def even_footer_only():
    rtf('even_footer_only.rtf', [[('footer', 'OddFoot'), ('footerl', 'EvenFoot'), ('header', 'OddHead')]])


FIXTURES = ('second_even', 'third_goes_on', 'even_header_only', 'even_footer_only')


def reference(name):
    """Per page of LibreOffice's PDF of a fixture: the words above the top and below the bottom
    margin."""
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run(['soffice', f'-env:UserInstallation=file://{tmp}/lo', '--headless', '--norestore',
                        '--convert-to', 'pdf', '--outdir', tmp, os.path.join(HERE, name)], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        html = subprocess.run(['pdftotext', '-bbox', os.path.join(tmp, os.path.splitext(name)[0] + '.pdf'), '-'],
                              check=True, capture_output=True, text=True).stdout
    pages = []
    for line in html.splitlines():
        line = line.strip()
        if line.startswith('<page '):
            pages.append(([], []))
        elif line.startswith('<word '):
            attrs = dict(re.findall(r'(\w+)="([^"]*)"', line[:line.index('>')]))
            word = line[line.index('>') + 1:line.rindex('</word>')]
            if float(attrs['yMax']) < 72:
                pages[-1][0].append(word)
            elif float(attrs['yMin']) > 720:
                pages[-1][1].append(word)
    with open(os.path.join(HERE, name.replace('.', '-') + '.stories'), 'w') as f:
        for n, (head, foot) in enumerate(pages, 1):
            f.write(f'{n} {" ".join(head)} | {" ".join(foot)}\n')


def word97(name):
    """LibreOffice's Word 97-2003 file of a fixture, beside it."""
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run(['soffice', f'-env:UserInstallation=file://{tmp}/lo', '--headless', '--norestore',
                        '--convert-to', 'doc', '--outdir', HERE, os.path.join(HERE, name)], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main():
    second_even()
    third_goes_on()
    even_header_only()
    even_footer_only()
    if '--doc' in sys.argv:
        for name in FIXTURES:
            word97(name + '.rtf')
    if '--reference' in sys.argv:
        for name in FIXTURES:
            reference(name + '.rtf')
            reference(name + '.doc')


if __name__ == '__main__':
    main()
