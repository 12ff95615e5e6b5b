#!/usr/bin/env python3
"""Re-makes the equation fixtures of Tests/KDN/formats/test_RtfMath.cpp: each equation is written
once as a tree here, and from it both as RTF's math groups and as a DOCX package's math markup, so
that what an outside reader makes of the DOCX is what the RTF must give.
Run from this folder: /usr/bin/python3 make_math.py

inline.rtf   / inline.docx    a line of text holding two equations: a fraction a/b, and E = mc²
                              (a run and a superscript); every group marked \\* as some writers do,
                              the looks of a part ({\\mctrlPr}) and the picture for readers without
                              equations ({\\mmathPict}) beside them.
display.rtf  / display.docx   an equation on its own line: a fraction over x², a bracketed sum
                              ∑ from i=1 to n (the sign as \\u), a square root of 2 and a hatted x;
                              groups without \\*, as other writers give them.
"""
import zipfile

MATH_NS = "http://schemas.openxmlformats.org/officeDocument/2006/math"
W_NS = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"


# A tree: (name, [children]) for objects and arguments, ("r", text) for a run, (name, value) for a
# property whose value is a word or character (value None: a switch that is on).
def R(text):
    return ("r", text)


def xml_escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


def rtf_escape(text):
    out = ""
    for c in text:
        if c in "\\{}":
            out += "\\" + c
        elif ord(c) < 128:
            out += c
        else:
            out += "\\u%d?" % ord(c)
    return out


def omml(node):
    name, body = node
    if name == "r":
        return "<m:r><m:t>%s</m:t></m:r>" % xml_escape(body)
    if isinstance(body, list):
        return "<m:%s>%s</m:%s>" % (name, "".join(omml(c) for c in body), name)
    if body is None:
        return "<m:%s/>" % name
    return '<m:%s m:val="%s"/>' % (name, xml_escape(body))


def rtf(node, star, extra=""):
    name, body = node
    open_ = "{\\*\\m" if star or name in ("oMath", "oMathPara") else "{\\m"
    if name == "r":
        return open_ + "r " + rtf_escape(body) + "}"
    if isinstance(body, list):
        return open_ + name + " " + "".join(rtf(c, star, extra) for c in body) + (
            extra if name.endswith("Pr") else "") + "}"
    if body is None:
        return open_ + name + "}"
    return open_ + name + " " + rtf_escape(body) + "}"


def docx(name, paragraphs):
    doc = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document xmlns:w="%s" xmlns:m="%s">'
           '<w:body>%s<w:sectPr/></w:body></w:document>' % (W_NS, MATH_NS, "".join(paragraphs)))
    types = ('<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/'
             'content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.'
             'relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName='
             '"/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.'
             'document.main+xml"/></Types>')
    rels = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/'
            '2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/'
            '2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>')
    with zipfile.ZipFile(name, "w") as z:
        for part, data in (("[Content_Types].xml", types), ("_rels/.rels", rels), ("word/document.xml", doc)):
            info = zipfile.ZipInfo(part, date_time=(2020, 1, 1, 0, 0, 0))
            z.writestr(info, data)


def w_run(text):
    return '<w:r><w:t xml:space="preserve">%s</w:t></w:r>' % xml_escape(text)


def write_rtf(name, body):
    with open(name, "w", newline="\n", encoding="latin-1") as f:
        f.write("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}}\n" + body + "\n}\n")


PICT = "{\\mmathPict{\\*\\shppict{\\pict\\pngblip\\picw1\\pich1 89504e470d0a1a0a}}}"


def main():
    fraction = ("oMath", [("f", [("fPr", [("type", "bar")]), ("num", [R("a")]), ("den", [R("b")])])])
    energy = ("oMath", [R("E=m"), ("sSup", [("e", [R("c")]), ("sup", [R("2")])])])
    write_rtf("inline.rtf",
              "\\pard Ratio {\\mmath" + rtf(fraction, True, "{\\mctrlPr\\i\\f0 }") + PICT + "} and {\\mmath" +
              rtf(energy, True) + "} end\\par")
    docx("inline.docx", ["<w:p>" + w_run("Ratio ") + omml(fraction) + w_run(" and ") + omml(energy) + w_run(" end") +
                         "</w:p>"])

    display = ("oMathPara", [("oMathParaPr", [("jc", "center")]), ("oMath", [
        ("f", [("num", [R("1")]), ("den", [("sSup", [("e", [R("x")]), ("sup", [R("2")])])])]),
        ("d", [("dPr", [("begChr", "["), ("endChr", "]")]), ("e", [
            ("nary", [("naryPr", [("chr", "\u2211"), ("limLoc", "undOvr")]), ("sub", [R("i=1")]), ("sup", [R("n")]),
                      ("e", [R("i")])])])]),
        ("rad", [("radPr", [("degHide", "1")]), ("deg", []), ("e", [R("2")])]),
        ("acc", [("accPr", [("chr", "\u0302")]), ("e", [R("x")])])])])
    write_rtf("display.rtf", "\\pard Before\\par\n\\pard {\\mmath " + rtf(display, False) + "}\\par\n\\pard After\\par")
    docx("display.docx", ["<w:p>" + w_run("Before") + "</w:p>", "<w:p>" + omml(display) + "</w:p>",
                          "<w:p>" + w_run("After") + "</w:p>"])


if __name__ == "__main__":
    main()
