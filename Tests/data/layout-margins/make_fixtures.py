#!/usr/bin/env python3
"""Makes the fixtures of Tests/vcl/test_MarginIndents.cpp (run from this folder).

indents.rtf: Letter pages with 1 inch margins; paragraphs whose negative left or right indent sets
them out into the margins, one (Delta) further out than the margin is wide, and one (Echo) with a
hanging first line that would reach past the page's edge.
fallback.rtf: Japanese text in a Latin font at 12 points, which is drawn from a fallback font:
enough lines to fill more than two pages.
"""

FILLER = ("lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor "
          "incididunt ut labore et dolore magna aliqua ") * 3

HEAD = (r"{\rtf1\ansi\deff0{\fonttbl{\f0\froman Times New Roman;}}"
        r"\paperw12240\paperh15840\margl1440\margr1440\margt1440\margb1440" "\n")


def para(controls, marker):
    return r"\pard\plain\f0\fs24" + controls + " " + marker + " " + FILLER + r"\par" + "\n"


def indents():
    body = para("", "Plain")
    body += para(r"\li-720", "Alpha")
    body += para(r"\ri-620", "Bravo")
    body += para(r"\li-720\ri-720", "Charlie")
    body += para(r"\li-2880", "Delta")
    body += para(r"\li-720\fi-1440", "Echo")
    return HEAD + body + "}"


def fallback():
    # Hiragana and kanji, escaped: the file stays ASCII.
    text = "".join(r"\u%d?" % ord(c) for c in "これは日本語の文章です。行の高さを確かめます。" * 4)
    body = ""
    for i in range(60):
        body += r"\pard\plain\f0\fs24 Line%02d " % i + text + r"\par" + "\n"
    return HEAD + body + "}"


for name, text in (("indents.rtf", indents()), ("fallback.rtf", fallback())):
    with open(name, "w", encoding="ascii") as f:
        f.write(text)
