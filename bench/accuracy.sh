#!/usr/bin/env bash
# Word accuracy of restoring a transliteration, with and without --capitals.
#
#   bench/accuracy.sh [BUILD_DIR] [CHARS]
#
# Takes German prose from zarvendi-gentext --prose (Windows-1252, the original spelling) and its
# ss transliteration, writes every fifth line again as a heading in capitals, restores the
# transliteration with and without --capitals and counts the words that differ from the
# original, in all lines and in the headings alone. A word is a run of letters (ASCII letters
# and bytes from 0x80 up). The prose comes from a fixed vocabulary that also holds words whose
# own spelling has "ss" or "ue" (Strasse, Zuegel as names are written): those count as errors
# wherever the rules restore them, with or without --capitals.
set -euo pipefail
build=${1:-build-rel}
chars=${2:-400000}
bin=$build/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$bin/zarvendi-gentext" --prose --windows "$work/prose.win" "$chars" >/dev/null
"$bin/zarvendi-convert" -f windows -t ss -o "$work/prose.ss" "$work/prose.win"
# Every fifth line once more as a heading in capitals: in the original as capitals are written
# (Windows-1252 ä ö ü -> Ä Ö Ü, ß -> SS), in the transliteration as its letters in capitals
# (GROESSE). A heading line begins with \x02, which is no letter.
heading() { awk 'NR % 5 == 0 { print; print "\002" $0; next } { print }' "$1"; }
heading "$work/prose.win" |
  LC_ALL=C sed '/^\x02/{ y/abcdefghijklmnopqrstuvwxyz\xe4\xf6\xfc/ABCDEFGHIJKLMNOPQRSTUVWXYZ\xc4\xd6\xdc/; s/\xdf/SS/g }' \
  > "$work/original.win"
heading "$work/prose.ss" | LC_ALL=C sed '/^\x02/ y/abcdefghijklmnopqrstuvwxyz/ABCDEFGHIJKLMNOPQRSTUVWXYZ/' \
  > "$work/text.ss"

printf '%-10s %8s %8s %7s   %8s %8s %7s\n' "" words differ "" headings differ ""
for mode in plain capitals; do
  option=()
  [ "$mode" = capitals ] && option=(--capitals)
  "$bin/zarvendi-convert" -f ss -t windows "${option[@]}" -o "$work/$mode.win" "$work/text.ss"
  # Line by line (the lines stay the same), word by word; a heading line begins with \x02.
  python3 - "$work/original.win" "$work/$mode.win" "$mode" <<'PY'
import re, sys
word = re.compile(rb"[A-Za-z\x80-\xff]+")
total = bad = htotal = hbad = 0
samples = []
with open(sys.argv[1], "rb") as a, open(sys.argv[2], "rb") as b:
    for x, y in zip(a, b):
        heading = x.startswith(b"\x02")
        for u, v in zip(word.findall(x), word.findall(y)):
            total += 1
            bad += u != v
            if heading:
                htotal += 1
                hbad += u != v
print(f"{sys.argv[3]:10} {total:8} {bad:8} {100 * bad / total:6.2f}%   {htotal:8} {hbad:8} {100 * hbad / htotal:6.2f}%")
PY
done
