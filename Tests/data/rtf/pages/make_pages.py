#!/usr/bin/env python3
"""Re-makes the RTF fixtures of the page test (Tests/KDN/formats/test_KDNReadRTFPages.cpp), whose
lines are compared with LibreOffice's PDF of the same file at test time.
Run from this folder: /usr/bin/python3 make_pages.py

no_page.rtf      gives no page size and no margins: a letter page with 1-inch margins.
left_only.rtf    gives only a left margin of 2 inches: the other three stay at 1 inch.
Each holds paragraphs of words of several lengths in 12-point Times New Roman, long enough to
fill more than a page, so that both the width of a line and the height of a page show.
"""
import random

HEAD = r"{\rtf1\ansi\deff0{\fonttbl{\f0\froman Times New Roman;}}"


def text():
    rnd = random.Random(7)
    paras = []
    for p in range(14):
        words = []
        for _ in range(90):
            n = rnd.randint(1, 11)
            words.append("".join(rnd.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(n)))
        paras.append("P%d " % p + " ".join(words))
    return r"\pard\plain\f0\fs24 " + r"\par ".join(paras) + r"\par}"


def main():
    for name, page in (("no_page.rtf", ""), ("left_only.rtf", r"\margl2880")):
        with open(name, "w", newline="\n") as f:
            f.write(HEAD + page + "\n" + text() + "\n")


if __name__ == "__main__":
    main()
