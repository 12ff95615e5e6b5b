#!/bin/sh
# The program's use, as a new user meets it: an output that is the input (by its name, a symbolic
# link or a hard link) is refused with exit code 2 and the input left as it was; options stand
# before the file names as well as after them; what is wrong with the arguments is said; a page
# larger than any page is bounded to the largest, with a warning; a page number's width pads it with
# zeros.
#   program_use.sh QUORVEL DIR
quorvel=$1 dir=$2
rm -rf "$dir" && mkdir -p "$dir" || exit 2
cd "$dir" || exit 2
printf 'The input, which must stay as it is.\n' >in.txt
cp in.txt kept.txt
ln -s in.txt link.txt
ln in.txt hard.txt
printf '{\\rtf1\\ansi\\paperw2147483647\\paperh2147483647 A page of the largest size.\\par}\n' >huge.rtf
status=0
# case NAME EXPECTED-EXIT SAYS COMMAND...: the exit code, a message holding SAYS (when given) and
# the input unchanged.
case_() {
  name=$1 want=$2 says=$3
  shift 3
  "$quorvel" "$@" >out 2>err && rc=0 || rc=$?
  if [ "$rc" != "$want" ] || { [ -n "$says" ] && ! grep -q -F -- "$says" err; } || ! cmp -s in.txt kept.txt; then
    echo "$name: exit $rc (wanted $want), said: $(cat err)"
    status=1
  else
    echo "$name: exit $rc"
  fi
}
case_ same-name 2 "the output is the input" convert in.txt in.txt
case_ same-through-a-path 2 "the output is the input" convert in.txt ./in.txt
case_ symbolic-link 2 "the output is the input" convert in.txt link.txt
case_ hard-link 2 "the output is the input" convert in.txt hard.txt
case_ hard-link-to-rtf 2 "the output is the input" convert hard.txt in.txt
case_ options-first 0 "" convert --pdfa in.txt first.pdf
case_ options-between 0 "" convert in.txt --owner-password o between.pdf --permissions print
case_ render-options-first 0 "" render --dpi 20 in.txt 'first-%d.png'
case_ unknown-option-first 2 "unknown option" convert --bogus in.txt bogus.pdf
case_ option-before-command 2 '"--pdfa" stands before the command' --pdfa convert in.txt before.pdf
case_ option-takes-a-file-name 2 '--dpi took "in.txt" as its value' render --dpi in.txt 'taken-%d.png'
case_ option-of-the-other-command 2 "--dpi is an option of render, not of convert" convert --dpi 100 in.txt dpi.pdf
case_ empty-owner-password 2 "--owner-password takes a password that is not empty" convert --owner-password '' in.txt empty.pdf
case_ unknown-command 2 'unknown command "convret"' convret in.txt out.pdf
case_ huge-page 0 "beyond what a page holds, bounded" render huge.rtf 'huge-%d.png'
case_ width-without-zero 0 "" render in.txt 'wide-%5d.png'
case_ width-with-zero 0 "" render in.txt 'zero-%03d-%%.png'
grep -q pdfaid first.pdf || { echo "options-first: first.pdf is no PDF/A file"; status=1; }
grep -q /Encrypt between.pdf || { echo "options-between: between.pdf is not encrypted"; status=1; }
[ -s first-1.png ] || { echo "render-options-first: no page picture"; status=1; }
[ -s huge-1.png ] || { echo "huge-page: the page bounded to the largest page was not rendered"; status=1; }
# A width pads the page number with zeros, never with blanks.
[ -s wide-00001.png ] || { echo "width-without-zero: no wide-00001.png but: $(ls wide-* 2>&1)"; status=1; }
[ -s zero-001-%.png ] || { echo "width-with-zero: no zero-001-%.png but: $(ls zero-* 2>&1)"; status=1; }
cd / && [ $status -eq 0 ] && rm -rf "$dir" && echo "every use answered as it should"
exit $status
