#!/bin/sh
# The preview's use, as a new user meets it: a print file that is the document shown (by its name,
# a symbolic link or a hard link) is refused before any window opens, with exit code 2 and the
# document left as it was; so are arguments past the print file, a print file that is no PDF
# file nor page pictures, a page picture's name that is the document's, and unknown options.
#   preview_use.sh PREVIEW SAMPLE.docx DIR
preview=$1 sample=$2 dir=$3
rm -rf "$dir" && mkdir -p "$dir" || exit 2
cd "$dir" || exit 2
cp "$sample" self.docx && cp self.docx kept.docx && ln -s self.docx link.docx && ln self.docx hard.docx || exit 2
cp self.docx other.docx && ln self.docx q-2.png || exit 2
status=0
# case NAME SAYS ARGS...: exit code 2, a message holding SAYS, the document unchanged.
case_() {
  name=$1 says=$2
  shift 2
  # No display: a refusal must come before the window is asked for.
  DISPLAY= WAYLAND_DISPLAY= "$preview" "$@" >out 2>err && rc=0 || rc=$?
  if [ "$rc" != 2 ] || ! grep -q -F -- "$says" err || ! cmp -s self.docx kept.docx; then
    echo "$name: exit $rc (wanted 2), said: $(cat err)"
    status=1
  else
    echo "$name: exit $rc"
  fi
}
case_ same-name "the output is the input" self.docx self.docx
case_ same-through-a-path "the output is the input" self.docx ./self.docx
case_ symbolic-link "the output is the input" self.docx link.docx
case_ hard-link "the output is the input" hard.docx self.docx
case_ too-many "too many arguments" self.docx out.pdf extra
case_ not-a-print-file "prints into a PDF file" self.docx other.docx
case_ no-extension "prints into a PDF file" self.docx out
case_ page-picture-is-the-document "the output is the input" q-2.png q.png
case_ page-picture-through-a-path "the output is the input" ./q-2.png ../$(basename "$dir")/q.png
case_ unknown-option "unknown option --zoom" --zoom self.docx
cmp -s other.docx kept.docx || { echo "other.docx changed"; status=1; }
# The usage names the program as it is called, not by the path it was found at.
DISPLAY= WAYLAND_DISPLAY= "$preview" --zoom self.docx >out 2>err
if grep -q "^usage: quorvel-preview DOCUMENT" err && ! grep -q "/" err; then
  echo "usage by name: yes"
else
  echo "usage by name: said: $(cat err)"
  status=1
fi
# The version, as the command-line program gives its own.
if DISPLAY= WAYLAND_DISPLAY= "$preview" --version >out 2>err && grep -q "^quorvel-preview [0-9]" out; then
  echo "version: exit 0"
else
  echo "version: said: $(cat out err)"
  status=1
fi
# A document that cannot be read is said so by the program's name and the file's, before any
# window is asked for.
printf 'PK\003\004 not a whole document' >broken.docx
if DISPLAY= WAYLAND_DISPLAY= "$preview" broken.docx >out 2>err; then rc=0; else rc=$?; fi
if [ "$rc" = 1 ] && grep -q "^quorvel-preview: .*broken.docx" err; then
  echo "load error: exit 1"
else
  echo "load error: exit $rc, said: $(cat err)"
  status=1
fi
# Help is no file name: said on the standard output, exit 0, no window.
if DISPLAY= WAYLAND_DISPLAY= "$preview" --help >out 2>err && grep -q "^usage:" out; then
  echo "help: exit 0"
else
  echo "help: exit $?, said: $(cat out err)"
  status=1
fi
cd / && [ $status -eq 0 ] && rm -rf "$dir" && echo "every use answered as it should"
exit $status
