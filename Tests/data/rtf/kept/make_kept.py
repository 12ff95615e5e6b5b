#!/usr/bin/env python3
"""Re-makes the RTF fixtures of the reader's "kept" tests (Tests/KDN/formats/test_KDNReadRTFKept.cpp):
small files, two of each kind, that hold what an RTF file says and a reader must not lose.
Run from this folder: /usr/bin/python3 make_kept.py

bare_pard_row.rtf     one row of four cells whose cells after the first start with a bare \\pard (no
bare_pard_rows.rtf    \\intbl); two rows of three cells likewise: still one table.
merged_same_edge.rtf  a row whose second cell continues a merge of the first (\\clmgf, \\clmrg) and
merged_own_edge.rtf   repeats its edge, then a last cell; the same with each cell of its own edge.
nested_if.rtf         IF { MERGEFIELD Gender } = "F" "Dear Madam" "Dear Sir": the inner field in the
nested_formula.rtf    instruction; = { PAGE } + 1 likewise.
comment_link.rtf      an annotation whose text holds a link's result ("linkword"), and one holding
comment_field.rtf     a date field's result.
toc_entries.rtf       {\\tc} entries of levels 1 to 3 holding bookmarks, and {\\xe} entries (bold,
index_entries.rtf     italic, a see-also text).
column_break.rtf      two columns whose words a \\column divides; in a group of its own too.
column_breaks.rtf
info_texts.rtf        {\\info} of title, subject, author, keywords, creation time; and of company,
info_more.rtf         manager, operator, comments, category.
pc.rtf pca.rtf mac.rtf  "±≥≤" (and "é") in the older code pages' bytes.
symbol.rtf            a Symbol font (\\fcharset2) byte \\'c5 (⊕) and \\'c4 (⊗) in a document of code
symbol_1250.rtf       page 1252, and of 1250.
page_in_cell.rtf      a \\page inside a table cell (none breaks the row); and in a nested cell.
page_in_cells.rtf
note_mark.rtf         "Body 1" then a note whose mark is given {\\super\\chftn}; and with \\up6\\fs16.
note_mark_up.rtf
pgn_roman.rtf         a section numbered in lower-case roman from 7 and centred on its page; and one
pgn_letters.rtf       in upper-case letters, restarted at 1, at the page's foot.
math_display.rtf      an equation on its own line, E = mc² (a run and a superscript); and one in a
math_inline.rtf       line of text, a fraction a/b.
settings_forms.rtf    mirrored margins, changes tracked and forms protected; and changes tracked
settings_tracked.rtf  and protected (only tracked changes allowed).
row_keep.rtf          a row kept on one page whose second cell's text runs from the bottom up; and
row_keep_down.rtf     one whose first cell's runs from the top down.
frame_placed.rtf      a framed paragraph placed on the page by position (\\posx, \\posy); and one
frame_centred.rtf     centred across the page and down it (\\posxc, \\posyc).
list_last.rtf         a list of two levels ("1.", "1.1." ...) whose last item is at the first level
list_last_par.rtf     again ("2."): without a paragraph mark of its own, and with one.
notes_twelve.rtf      twelve footnotes (marks 10 to 12 are of two characters); and twelve endnotes
endnotes_twelve.rtf   numbered in lower-case roman (i to xii).
protect_read.rtf      read-only protection (\\readprot) before two paragraphs and a table; and
protect_comments.rtf  comments-only protection (\\annotprot) before the same.
sect_headers.rtf      two sections, each with a header of its own, the first with a first-page
                      footer it does not show (no \\titlepg) and the second, on a title page, going
                      on with it under a first-page header of its own; and three sections, the first
sect_footers.rtf      with a first-page footer it does not show (no \\titlepg), the second with a
                      footer and a first-page footer of its own on a title page, the third going on
                      with the second's footer under a header of its own.
wordart.rtf           a WordArt shape of the plain-text kind drawing "ARTWORDS"; and one drawing
wordart_accented.rtf  "Café" (the letter as \\u) with the text a reader without shapes shows instead
                      (\\shprslt).
watermark_draft.rtf   a header holding a watermark "DRAFTMARK" (a WordArt shape named as one, turned
watermark_secret.rtf  315 degrees, centred on the margins); and one "SECRET" in the first page's
                      header.
own_marks.rtf         four footnotes: "StarNote" marked by its own "*" (the mark and the note in one
                      group, no \\chftn), a numbered one, "DaggerNote" marked "†", a numbered one;
own_marks_end.rtf     the same with endnotes, the note's own mark also before its first paragraph.
table_fixed.rtf       a table of fixed layout (\\trautofit0) whose first row is kept on one page and
table_rows.rtf        whose second is centred; and a table whose first row is centred and second
                      right-aligned, then a row aligned left.
table_float.rtf       a table floating 1440 twips right of the margin and 720 below its paragraph,
                      180 from the text on either side; then one centred across the page at the foot
table_float_page.rtf  of the margins whose second row is right-aligned; and one floating at its
                      paragraph's left edge and 1440 down the page, kept clear of other floating
                      tables.
frame_wraps.rtf       framed paragraphs as Word writes them, each with its room from the text and a
frame_wraps_first.rtf wrap of its own (\\wraparound, \\wraptight, \\wrapthrough, \\nowrap, \\overlay,
                      \\wrapdefault) between ordinary paragraphs that say \\wrapdefault; and the same with
                      the wrap and room given before the frame's place.
run_direction.rtf     runs of digits and Latin letters read right to left (\\rtlch last) and left to
run_direction_par.rtf right (\\ltrch last) as Word writes runs, in a left-to-right paragraph; and in a
                      right-to-left one, a run marked in a group and one after \\plain.
comment_looks.rtf     an annotation of a plain, a bold and an italic word; and one of a red word and
comment_colour.rtf    a bold italic word over two paragraphs.
"""

HEAD = r"{\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\froman Times New Roman;}{\f1\ftech\fcharset2 Symbol;}}"


LIST = (r"{\*\listtable{\list\listtemplateid1{\listlevel\levelnfc0\levelstartat1{\leveltext\'02\'00.;}"
        r"{\levelnumbers\'01;}\fi-360\li360}{\listlevel\levelnfc0\levelstartat1{\leveltext\'04\'00.\'01.;}"
        r"{\levelnumbers\'01\'03;}\fi-360\li720}\listid7}}"
        r"{\*\listoverridetable{\listoverride\listid7\listoverridecount0\ls1}}")
ITEMS = (r"\pard\ls1\ilvl0 {\listtext 1.\tab}One\par" "\n"
         r"\pard\ls1\ilvl1 {\listtext 1.1.\tab}One one\par" "\n"
         r"\pard\ls1\ilvl1 {\listtext 1.2.\tab}One two\par" "\n"
         r"\pard\ls1\ilvl1 {\listtext 1.3.\tab}One three\par" "\n"
         r"\pard\ls1\ilvl0 {\listtext 2.\tab}Two")


def write(name, body, head=HEAD):
    with open(name, "w", newline="\n", encoding="latin-1") as f:
        f.write(head + "\n" + body + "\n}\n")


def main():
    write("bare_pard_row.rtf",
          r"\pard Before\par" "\n"
          r"\trowd\trgaph108\cellx2000\cellx4000\cellx6000\cellx8000" "\n"
          r"\pard\intbl Alpha\cell" "\n" r"\pard Beta\cell" "\n" r"\pard Gamma\cell" "\n" r"\pard Delta\cell" "\n"
          r"\row" "\n" r"\pard After\par")
    write("bare_pard_rows.rtf",
          r"\trowd\cellx3000\cellx6000\cellx9000" "\n"
          r"\pard\intbl One\cell\pard\plain Two\cell\pard\plain Three\cell\row" "\n"
          r"\trowd\cellx3000\cellx6000\cellx9000" "\n"
          r"\pard\intbl Four\cell\pard Five\cell\pard Six\cell\row" "\n" r"\pard After\par")
    write("merged_same_edge.rtf",
          r"\trowd\trgaph108\clmgf\cellx7272\clmrg\cellx7272\cellx9000" "\n"
          r"\pard\intbl Merged\cell\pard\intbl\cell\pard\intbl Last\cell\row" "\n" r"\pard After\par")
    write("merged_own_edge.rtf",
          r"\trowd\trgaph108\cellx2000\clmgf\cellx4000\clmrg\cellx6000\clmrg\cellx8000\cellx9000" "\n"
          r"\pard\intbl First\cell Wide\cell\cell\cell Last\cell\row" "\n" r"\pard After\par")
    write("nested_if.rtf",
          r"\pard {\field{\*\fldinst { IF }{\field{\*\fldinst { MERGEFIELD Gender }}{\fldrslt {F}}}"
          r'{ = "F" "Dear Madam" "Dear Sir" }}{\fldrslt {Dear Madam}}}\par')
    write("nested_formula.rtf",
          r"\pard Page {\field{\*\fldinst { = }{\field{\*\fldinst { PAGE }}{\fldrslt {1}}}{ + 1 }}"
          r"{\fldrslt {2}}} follows\par")
    write("comment_link.rtf",
          r"\pard Text{\*\atnid AB}{\*\atnauthor Ann}\chatn{\*\annotation \pard Before "
          r'{\field{\*\fldinst HYPERLINK "http://example.com/"}{\fldrslt linkword}} after}\par')
    write("comment_field.rtf",
          r"\pard Text{\*\atnid CD}{\*\atnauthor Bob}\chatn{\*\annotation \pard Dated "
          r'{\field{\*\fldinst DATE \\@ "yyyy"}{\fldrslt 2024}} here}\par')
    write("toc_entries.rtf",
          r"\pard One{\tc\tcl1 {\v {\*\bkmkstart TocA}Entry one{\*\bkmkend TocA}}}\par" "\n"
          r"\pard Two{\tc\tcl2 {\v {\*\bkmkstart TocB}Entry two{\*\bkmkend TocB}}}\par" "\n"
          r"\pard Three{\tc\tcl3\tcn {\v Entry three}}\par")
    write("index_entries.rtf",
          r"\pard Apples{\xe\bxe {\v Apple}}\par" "\n"
          r"\pard Pears{\xe\ixe {\v Pear}{\txe See fruit}}\par")
    write("column_break.rtf",
          r"\sectd\cols2\colsx720\pard Left words\column Right words\par")
    write("column_breaks.rtf",
          r"\sectd\cols3\colsx360\pard One{\column}Two{\b\column}Three\par")
    write("info_texts.rtf",
          r"{\info{\title Report title}{\subject The subject}{\author Ann Author}{\keywords alpha beta}"
          r"{\creatim\yr2021\mo3\dy4\hr5\min6}}" "\n" r"\pard Body\par")
    write("info_more.rtf",
          r"{\info{\*\company Firm Ltd}{\*\manager Mia Manager}{\operator Otto}{\doccomm A comment}"
          r"{\*\category Letters}}" "\n" r"\pard Body\par")
    for name, cp, word in (("pc.rtf", r"\pc", r"\'f1\'f2\'f3 caf\'82"), ("pca.rtf", r"\pca", r"\'f1\'f2\'f3 caf\'82"),
                           ("mac.rtf", r"\mac", r"\'b1\'b3\'b2 caf\'8e")):
        write(name, r"\pard Signs " + word + r"\par",
              head=r"{\rtf1" + cp + r"\deff0{\fonttbl{\f0\froman Times New Roman;}}")
    write("symbol.rtf", r"\pard Sum {\f1\'c5} and {\f1\'c4} end\par")
    write("symbol_1250.rtf", r"\pard Sum {\f1\'c5} and {\f1\'c4} end\par",
          head=HEAD.replace(r"\ansicpg1252", r"\ansicpg1250"))
    write("page_in_cell.rtf",
          r"\trowd\cellx4000\cellx8000\pard\intbl Top\page Bottom\cell Other\cell\row" "\n" r"\pard After\par")
    write("page_in_cells.rtf",
          r"\trowd\cellx3000\cellx6000\cellx9000\pard\intbl A\page B\cell C\page D\cell E\cell\row" "\n"
          r"\pard After\par")
    write("note_mark.rtf",
          r"\pard Body 1{\super\chftn}{\footnote\pard\plain{\super\chftn} The note.}\par")
    write("note_mark_up.rtf",
          r"\pard Body 2{\up6\fs16\chftn}{\footnote\pard\plain{\up6\fs16\chftn} Another note.}\par")
    write("pgn_roman.rtf",
          r"\sectd\pgnlcrm\pgnrestart\pgnstarts7\vertalc{\footer\pard\qc{\field{\*\fldinst PAGE}{\fldrslt vii}}\par}"
          "\n" r"\pard Roman page\par")
    write("pgn_letters.rtf",
          r"\sectd\pgnucltr\pgnrestart\vertalb{\footer\pard\qc{\field{\*\fldinst PAGE}{\fldrslt A}}\par}"
          "\n" r"\pard Letter page\par")
    write("settings_forms.rtf", r"\margmirror\revisions\formprot" "\n" r"\pard Body\par")
    write("settings_tracked.rtf", r"\revisions\revprot" "\n" r"\pard Body\par")
    write("row_keep.rtf",
          r"\trowd\trkeep\cellx3000\cltxbtlr\cellx6000\pard\intbl Kept\cell Upward\cell\row" "\n" r"\pard After\par")
    write("row_keep_down.rtf",
          r"\trowd\trkeep\cltxtbrl\cellx3000\cellx6000\pard\intbl Downward\cell Plain\cell\row" "\n"
          r"\trowd\cellx3000\cellx6000\pard\intbl Free\cell Row\cell\row" "\n" r"\pard After\par")
    write("frame_placed.rtf",
          r"\pard\phpg\posx2880\pvpg\posy4320\absw3000 Placed frame\par" "\n" r"\pard Body\par")
    write("frame_centred.rtf",
          r"\pard\phpg\posxc\pvpg\posyc\absw3000 Centred frame\par" "\n" r"\pard Body\par")
    wraps = [(r"\dxfrtext180\dfrmtxtx180\dfrmtxty0\wraparound", "Around"),
             (r"\dxfrtext144\dfrmtxtx144\dfrmtxty72\wraptight", "Tight"),
             (r"\dfrmtxtx0\dfrmtxty0\wrapthrough", "Through"),
             (r"\dfrmtxtx0\dfrmtxty240\nowrap", "Apart"),
             (r"\dfrmtxtx100\dfrmtxty100\overlay", "Over"),
             (r"\dfrmtxtx0\dfrmtxty0\wrapdefault", "Default")]
    plain = r"\pard\plain \ltrpar\ql \li0\ri0\widctlpar"
    tail = r"\aspalpha\aspnum\faauto\adjustright\rin0\lin0\itap0 "
    for name, first in (("frame_wraps.rtf", False), ("frame_wraps_first.rtf", True)):
        body = []
        for words, text in wraps:
            place = r"\phmrg\posx2880\pvpara\posy1\absw2880"
            body.append(plain + (words + place if first else place + words) + tail + text + r" frame\par")
            body.append(plain + r"\wrapdefault" + tail + text + r" body\par")
        write(name, "\n".join(body))
    run = r"{\rtlch\fcs1 \af0\afs24 \ltrch\fcs0 \f0\fs24 %s}"
    write("run_direction.rtf",
          r"\pard\ltrpar " + run % "Start " + (run % r"\rtlch 12 34 ") + (run % r"\rtlch abc") +
          run % " end" + r"\par")
    write("run_direction_par.rtf",
          r"\pard\rtlpar {\rtlch \u1513?\u1500?\u1493?\u1501? }{\rtlch\fcs1 \af0 \ltrch\fcs0 \rtlch 2024} "
          r"\plain\rtlch xyz\plain  mid\par")
    write("list_last.rtf", LIST + "\n" + ITEMS)
    write("list_last_par.rtf", LIST + "\n" + ITEMS + r"\par")
    write("notes_twelve.rtf", "\n".join(
        r"\pard Body %d{\super\chftn}{\footnote\pard\plain{\super\chftn} Note %d.}\par" % (n, n) for n in range(1, 13)))
    write("endnotes_twelve.rtf", r"\aftnnrlc" "\n" + "\n".join(
        r"\pard Body %d{\super\chftn}{\footnote\ftnalt\pard\plain{\super\chftn} End %d.}\par" % (n, n)
        for n in range(1, 13)))
    write("math_display.rtf",
          r"\pard Before\par" "\n"
          r"\pard{\mmath{\*\moMathPara{\*\moMathParaPr{\*\mjc1}}{\*\moMath{\*\mr E=m}{\*\msSup{\*\msSupPr"
          r"{\*\mctrlPr\i }}{\*\me{\*\mr c}}{\*\msup{\*\mr 2}}}}}}\par" "\n" r"\pard After\par")
    write("math_inline.rtf",
          r"\pard Ratio {\mmath{\*\moMath{\*\mf{\*\mfPr{\*\mtype bar}}{\*\mnum{\*\mr a}}{\*\mden{\*\mr b}}}}}"
          r" end\par")

    protected = (r"\pard First words\par" "\n" r"\pard Second words\par" "\n"
                 r"\trowd\cellx3000\cellx6000" "\n" r"\pard\intbl Cell one\cell Cell two\cell\row" "\n"
                 r"\pard Last words\par")
    write("protect_read.rtf", r"\readprot" "\n" + protected)
    write("protect_comments.rtf", r"\annotprot" "\n" + protected)
    write("sect_headers.rtf",
          r"{\header \pard HeadOne\par}{\footer \pard FootOne\par}{\footerf \pard FirstFootOne\par}" "\n"
          r"\pard Section one words\par" "\n"
          r"\sect\sectd\sbkpage\titlepg{\headerf \pard HeadTwo\par}" "\n"
          r"\pard Section two words\par")
    write("sect_footers.rtf",
          r"{\header \pard HeadOne\par}{\footer \pard FootOne\par}{\footerf \pard FirstFootOne\par}" "\n"
          r"\pard Section one words\par" "\n"
          r"\sect\sectd\sbkpage\titlepg{\footer \pard FootTwo\par}{\footerf \pard FirstFootTwo\par}" "\n"
          r"\pard Section two words\par" "\n"
          r"\sect\sectd\sbkpage{\header \pard HeadThree\par}" "\n"
          r"\pard Section three words\par")

    # WordArt and watermarks.
    def wordart(text, name, extra=""):
        return (r"{\shp{\*\shpinst\shpleft720\shptop0\shpright4320\shpbottom720\shpbxcolumn\shpbypara"
                r"\shpwr3\shpfblwtxt0{\sp{\sn shapeType}{\sv 136}}{\sp{\sn wzName}{\sv " + name + r"}}"
                r"{\sp{\sn gtextUNICODE}{\sv " + text + r"}}{\sp{\sn gtextFont}{\sv Arial}}"
                r"{\sp{\sn fGtext}{\sv 1}}" + extra + "}}")
    write("wordart.rtf", r"\pard Before " + wordart("ARTWORDS", "WordArt1") + r"after\par")
    write("wordart_accented.rtf", r"\pard Top {" + wordart(r"Caf\u233 ?", "WordArt2")[1:-1] +
          r"{\shprslt{\pard\plain ShownInstead\par}}}after\par")
    mark = (r"{\shp{\*\shpinst\shpleft0\shptop0\shpright9360\shpbottom2340\shpbxmargin\shpbymargin\shpwr3"
            r"\shpfblwtxt1{\sp{\sn shapeType}{\sv 136}}{\sp{\sn wzName}{\sv PowerPlusWaterMarkObject%d}}"
            r"{\sp{\sn gtextUNICODE}{\sv %s}}{\sp{\sn rotation}{\sv 20643840}}{\sp{\sn posh}{\sv 2}}"
            r"{\sp{\sn posrelh}{\sv 0}}{\sp{\sn posv}{\sv 2}}{\sp{\sn posrelv}{\sv 0}}{\sp{\sn fGtext}{\sv 1}}"
            r"{\sp{\sn fillColor}{\sv 12632256}}{\sp{\sn fLine}{\sv 0}}}}")
    write("watermark_draft.rtf", r"{\header \pard " + mark % (1, "DRAFTMARK") + r"HeaderWords\par}" "\n"
          r"\pard Body\par")
    write("watermark_secret.rtf", r"\titlepg{\headerf \pard " + mark % (2, "SECRET") + r"FirstHeader\par}"
          "\n" r"\pard Body\par")
    # Notes of their own marks.
    write("own_marks.rtf",
          r"\pard StarAnchor{\super *{\footnote\pard\plain{\super *} StarNote\par}} after\par" "\n"
          r"\pard Beta{\super\chftn}{\footnote\pard\plain{\super\chftn} FirstNote\par} after\par" "\n"
          r"\pard DaggerAnchor{\super \u8224 ?{\footnote\pard\plain{\super \u8224 ?} DaggerNote\par}} after\par"
          "\n" r"\pard Delta{\super\chftn}{\footnote\pard\plain{\super\chftn} SecondNote\par} after\par")
    write("own_marks_end.rtf",
          r"\pard Alpha{\super *{\*\footnote\ftnalt *\pard\plain{\super *} StarEnd\par}} after\par" "\n"
          r"\pard Beta{\super\chftn{\*\footnote\ftnalt \chftn\pard\plain FirstEnd\par}} after\par" "\n"
          r"\pard Gamma{\super +{\*\footnote\ftnalt +\pard\plain{\super +} PlusEnd\par}} after\par" "\n"
          r"\pard Delta{\super\chftn{\*\footnote\ftnalt \chftn\pard\plain SecondEnd\par}} after\par")
    # Tables' layout and rows.
    def row(props, cells):
        return (r"\trowd\trgaph108" + props + r"\cellx2000\cellx4000" "\n"
                + "".join(r"\pard\plain\intbl " + c + r"\cell" for c in cells) + r"\row" "\n")
    write("table_fixed.rtf", row(r"\trkeep\trautofit0", ["FixedCell", "KeptRowCell"]) +
          row(r"\trqc\trautofit0", ["CentredRowCell", "CentredRowNext"]) + r"\pard After\par")
    write("table_rows.rtf", row(r"\trqc", ["CentredCell", "CentredNext"]) +
          row(r"\trqr", ["RightCell", "RightNext"]) + row(r"\trql", ["LeftCell", "LeftNext"]) + r"\pard After\par")
    write("table_float.rtf",
          r"\pard Before\par" "\n" +
          row(r"\tphmrg\tposx1440\tpvpara\tposy720\tdfrmtxtLeft180\tdfrmtxtRight180", ["FloatCell", "FloatNext"]) +
          r"\pard Between\par" "\n" + row(r"\tphpg\tposxc\tpvmrg\tposyb", ["PageCell", "PageNext"]) +
          row(r"\tphpg\tposxc\tpvmrg\tposyb\trqr", ["RightCell", "RightNext"]) + r"\pard After\par")
    write("table_float_page.rtf",
          r"\pard Before\par" "\n" +
          row(r"\tphcol\tposx0\tpvpg\tposy1440\tdfrmtxtTop90\tdfrmtxtBottom90\tabsnoovrlp",
              ["ClearCell", "ClearNext"]) + r"\pard After\par")
    # Comments' looks.
    def annotated(text):
        return (r"\pard {\*\atrfstart 1}Commented{\*\atrfend 1}{\*\atnid A}{\*\atnauthor Ann}\chatn"
                r"{\*\annotation{\*\atnref 1}\pard\plain " + text + r"\par}\par")
    write("comment_looks.rtf", annotated(r"PlainWord {\b BoldWord} {\i ItalicWord}"))
    write("comment_colour.rtf", annotated(r"{\cf1 RedWord} {\b\i BothWord}\par\pard\plain Second line"),
          HEAD + r"{\colortbl;\red255\green0\blue0;}")


if __name__ == "__main__":
    main()
