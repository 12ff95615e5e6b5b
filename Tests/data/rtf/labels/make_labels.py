#!/usr/bin/env python3
"""Re-makes the fixtures of paragraphs numbered the older way ({\\*\\pn ...} with the label a
reader without it shows in {\\pntext ...}), or by a list whose level gives no indents: a label with
no room before the text, which the tab after it moves on (two with bullets, one with numbers), and a
label hanging before a paragraph's left indent by the paragraph's own first-line indent (two with
numbers, one with bullets). Usage: Tests/data/rtf/labels/make_labels.py"""
import os

here = os.path.dirname(os.path.abspath(__file__))
head = ('{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fnil\\fcharset2 Symbol;}}'
        '\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440\n')
long_text = ('words that run on past the end of the first line so that the second line shows where the '
             'paragraph itself begins, under the text and not under the label')


def write(name, body):
    with open(os.path.join(here, name), 'w', newline='\n') as f:
        f.write(head + body + '}\n')


bullet = '{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\\'B7}}'
# Bullets with no room before the text: the tab after each goes to the paragraph's stop.
write('bullets_no_room.rtf',
      '\\pard{\\pntext\\f1\\\'B7\\tab}' + bullet + '\\tx720 Alpha first\\par\n'
      '{\\pntext\\f1\\\'B7\\tab}Beta second\\par\n'
      '\\pard Plain after\\par\n')
# Bullets hanging before the left indent by the paragraph's own first-line indent.
write('bullets_hanging.rtf',
      '\\pard{\\pntext\\f1\\\'B7\\tab}' + bullet.replace('pnindent0', 'pnindent360') +
      '\\fi-360\\li720 Gamma ' + long_text + '\\par\n'
      '{\\pntext\\f1\\\'B7\\tab}Delta last\\par\n')
number = '{\\*\\pn\\pnlvlbody\\pnindent0\\pnstart1\\pndec{\\pntxta )}}'
# Numbers with no room before the text.
write('numbers_no_room.rtf',
      '\\pard{\\pntext 1)\\tab}' + number + '\\tx720 Epsilon one\\par\n'
      '{\\pntext 2)\\tab}Zeta two\\par\n')
# Numbers hanging by the paragraph's own first-line indent, set after the numbering.
write('numbers_hanging.rtf',
      '\\pard{\\pntext 1\\tab}{\\*\\pn\\pnlvlbody\\pnindent283\\pnstart1\\pndec}\n'
      '\\fi-283\\li283 Eta ' + long_text + '\\par\n'
      '{\\pntext 2\\tab}Theta next\\par\n')
# A bullet with no room, its tab going to a stop of the paragraph further on, in a second paragraph
# after a first without a label.
write('bullets_no_room_stop.rtf',
      '\\pard Plain before\\par\n'
      '\\pard{\\pntext\\f1\\\'B7\\tab}' + bullet + '\\tx1080 Iota further\\par\n'
      '{\\pntext\\f1\\\'B7\\tab}Kappa further\\par\n')
# A list of the list tables as an older writer converts its numbering: the level gives no indents,
# the paragraphs hang their numbers by their own.
write('list_level_hanging.rtf',
      '{\\*\\listtable{\\list\\listtemplateid1\\listsimple{\\listlevel\\levelnfc0\\leveljc0\\levelfollow0'
      '\\levelstartat1\\levelold\\levelspace0\\levelindent0{\\leveltext\\\'02\\\'00.;}{\\levelnumbers\\\'01;}}'
      '{\\listname ;}\\listid7}}{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}}\n'
      '\\pard{\\listtext 1.\\tab}\\fi-360\\li720\\ls1 Lambda ' + long_text + '\\par\n'
      '{\\listtext 2.\\tab}Mu second\\par\n')
