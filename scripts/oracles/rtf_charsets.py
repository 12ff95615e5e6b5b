#!/usr/bin/env python3
"""Re-makes Tests/data/rtf/charsets: RTF documents whose text is in the code page of a font's
character set, each beside the text it holds (UTF-8, NAME.txt).

The bytes come from iconv, so the expected text does not depend on the reader under test. Each
document starts with a Latin run in a font of character set 0 and holds the sample in a font of
the character set under test, on a document code page (\\ansicpg1252) that is not the sample's,
so that only the font's character set decodes it right. The double-byte sets are written twice:
every byte above 127 as \\'hh with trail bytes below 128 as the characters they are ("-literal"),
and every byte of a pair as \\'hh ("-hex"). One document names its code page by \\ansicpg alone.

With --libreoffice it also has LibreOffice headless write a Japanese and a Chinese document as RTF
from the texts libreoffice-ja.txt and libreoffice-zh.txt. Run from the repository root.
"""
import os
import shutil
import subprocess
import sys
import tempfile

OUT = "Tests/data/rtf/charsets"

# charset, code page, font name, sample text
SAMPLES = [
    (128, "CP932", "MS Mincho", "日本語のテキスト、表示ソフト。"),
    (134, "CP936", "SimSun", "中文文本，简体字测试。"),
    (129, "CP949", "Batang", "한국어 텍스트 시험입니다."),
    (136, "CP950", "MingLiU", "繁體中文測試，許功蓋。"),
    (161, "CP1253", "Arial", "Καλημέρα κόσμε"),
    (162, "CP1254", "Arial", "Türkçe ğüşıöç İstanbul"),
    (177, "CP1255", "Arial", "שלום עולם"),
    (178, "CP1256", "Arial", "مرحبا بالعالم"),
    (186, "CP1257", "Arial", "Lietuvių kalba ąčęėįšųūž"),
    (204, "CP1251", "Arial", "Привет, мир! Ёжик"),
    (222, "CP874", "Tahoma", "สวัสดีชาวโลก"),
    (238, "CP1250", "Arial", "Příliš žluťoučký kůň úpěl ďábelské ódy"),
]
DOUBLE_BYTE = {"CP932", "CP936", "CP949", "CP950"}
LATIN = "Latin caf\\'e9 "
LATIN_TEXT = "Latin café "


def encode(text, codepage):
    return subprocess.run(["iconv", "-f", "UTF-8", "-t", codepage], input=text.encode("utf-8"),
                          stdout=subprocess.PIPE, check=True).stdout


def escape(data, all_hex, double_byte):
    out = []
    i = 0
    while i < len(data):
        b = data[i]
        width = 2 if double_byte and b >= 0x80 else 1
        for k, c in enumerate(data[i:i + width]):
            trail = k == 1
            if c >= 0x80 or (trail and all_hex):
                out.append("\\'%02x" % c)
            elif chr(c) in "\\{}":
                out.append("\\" + chr(c))
            else:
                out.append(chr(c))
        i += width
    return "".join(out)


def write(name, rtf, text):
    with open(os.path.join(OUT, name + ".rtf"), "w", encoding="ascii", newline="") as f:
        f.write(rtf)
    with open(os.path.join(OUT, name + ".txt"), "w", encoding="utf-8", newline="") as f:
        f.write(text + "\n")


def main():
    os.makedirs(OUT, exist_ok=True)
    for charset, codepage, font, text in SAMPLES:
        data = encode(text, codepage)
        double = codepage in DOUBLE_BYTE
        for variant in (["literal", "hex"] if double else ["hex"]):
            body = escape(data, variant == "hex", double)
            rtf = ("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
                   "{\\f1\\fnil\\fcharset%d %s;}}\r\n\\pard\\plain\\f0 %s\\f1 %s\\par\r\n}\r\n"
                   % (charset, font, LATIN, body))
            name = "charset%d-%s" % (charset, codepage.lower())
            if double:
                name += "-" + variant
            write(name, rtf, LATIN_TEXT + text)
    # The document's code page alone decodes text in a font without a character set.
    text = "Привет, мир!"
    write("ansicpg1251", "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 Arial;}}\\f0 %s\\par}\r\n"
          % escape(encode(text, "CP1251"), True, False), text)
    if "--libreoffice" in sys.argv:
        tmp = tempfile.mkdtemp()
        try:
            for lang, font, locale in (("ja", "MS Mincho", "ja"), ("zh", "SimSun", "zh-CN")):
                src = os.path.join(OUT, "libreoffice-%s.txt" % lang)
                subprocess.run(["soffice", "-env:UserInstallation=file:///tmp/lo-rtfcharsets", "--headless",
                                "--norestore", "--infilter=Text (encoded):UTF8,LF,%s,%s" % (font, locale),
                                "--convert-to", "rtf", "--outdir", tmp, src], check=True,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                shutil.copy(os.path.join(tmp, "libreoffice-%s.rtf" % lang), OUT)
        finally:
            shutil.rmtree(tmp)


if __name__ == "__main__":
    main()
