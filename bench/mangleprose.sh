#!/usr/bin/env bash
# Damages real German prose the way programs do that read a text in the wrong encoding and
# save what they saw, repairs it with zarvendi-convert --repair, and reports how much came
# back exactly.
#
#   bench/mangleprose.sh ZARVENDI_CONVERT [WORK] [SIZE] [PACKAGE...]
#
# The prose comes from bench/realprose.sh (SIZE characters, default 1500000, about each of
# its distinct lines once; PACKAGE as there). For each chain the original is a UTF-8 text and
# the damaged one what a program shows of its bytes in the wrong code page, made with iconv:
# for the UTF-8 chains the UTF-8 prose read as CP1252, CP850, CP437 or MACINTOSH, once and
# twice; for a code page seen as another the prose in that code page (real-dos.txt, ...)
# read as the other. iconv refuses the five bytes Windows-1252 leaves undefined (0x81 0x8D
# 0x8F 0x90 0x9D, which the UTF-8 of ” Á Í Ï Ð Ý and others holds); Windows itself shows them
# as the control characters U+0081 ... U+009D, so Windows-1252 is read with Perl's Encode,
# those five bytes as those characters. Three texts per chain:
#
#   damaged  every line damaged;
#   mixed    good and damaged lines in turn (for a code page seen as another one good line to
#            three damaged: single damaged characters are found where they clearly outweigh);
#   good     the original itself, which must come back unchanged.
#
# Each goes through `zarvendi-convert -f utf8 -t utf8 --repair` and is compared line by line
# with the original; the report gives, per chain and text, the lines restored exactly out of
# all, and the lines of the good texts that changed (0 expected). Exits 1 when a share is
# below 99.9 % or a good line changed. Not part of the tests.
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 ZARVENDI_CONVERT [WORK] [SIZE] [PACKAGE...]" >&2
  exit 2
fi
zv=$1
work=${2:-$(mktemp -d)}
size=${3:-1500000}
shift $(($# < 3 ? $# : 3))
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work"
[ -s "$work/real-utf8.txt" ] || "$here/realprose.sh" "$work" "$size" "$@" > /dev/null

# What a program shows of the bytes on standard input read in code page $1, as UTF-8.
show() {
  if [ "$1" != CP1252 ]; then
    iconv -f "$1" -t UTF-8
    return
  fi
  # Windows-1252 with its five undefined bytes as U+0081 ... U+009D, which iconv refuses.
  perl -CO -MEncode -0777 -ne 'print decode("cp1252", $_, sub { chr($_[0]) })'
}

# Lines of $2 equal to the same line of $1, and all lines of $1.
same_lines() {
  awk 'NR == FNR { line[FNR] = $0; n = FNR; next }
       FNR in line && line[FNR] == $0 { s++ }
       END { printf "%d %d\n", s, n }' "$1" "$2"
}

# Good and damaged lines in turn ($3 good lines, then $4 damaged ones, and again).
interleave() {
  awk -v good="$3" -v bad="$4" 'BEGIN { n = good + bad }
    { getline d < ARGV[2]; print ((NR - 1) % n < good ? $0 : d) }' "$1" "$2"
}

t=$work/chains
mkdir -p "$t"
iconv -f CP850 -t UTF-8 < "$work/real-dos.txt" > "$t/dos.orig"
iconv -f CP1252 -t UTF-8 < "$work/real-windows.txt" > "$t/windows.orig"
iconv -f MACINTOSH -t UTF-8 < "$work/real-mac.txt" > "$t/mac.orig"
cp "$work/real-utf8.txt" "$t/utf8.orig"

# chain  original  source bytes  code page read as  times
chains=(
  "utf8>windows utf8 real-utf8.txt CP1252 1"
  "utf8>dos utf8 real-utf8.txt CP850 1"
  "utf8>cp437 utf8 real-utf8.txt CP437 1"
  "utf8>mac utf8 real-utf8.txt MACINTOSH 1"
  "utf8>windows>windows utf8 real-utf8.txt CP1252 2"
  "utf8>dos>dos utf8 real-utf8.txt CP850 2"
  "utf8>cp437>cp437 utf8 real-utf8.txt CP437 2"
  "utf8>mac>mac utf8 real-utf8.txt MACINTOSH 2"
  "dos>windows dos real-dos.txt CP1252 1"
  "windows>dos windows real-windows.txt CP850 1"
  "mac>windows mac real-mac.txt CP1252 1"
  "windows>mac windows real-windows.txt MACINTOSH 1"
  "dos>mac dos real-dos.txt MACINTOSH 1"
  "mac>dos mac real-mac.txt CP850 1"
)

status=0
printf '%-22s %-8s %-12s %s\n' chain text restored detected
for row in "${chains[@]}"; do
  read -r name orig source codepage times <<< "$row"
  f=$t/${name//>/_}
  show "$codepage" < "$work/$source" > "$f.bad"
  [ "$times" = 2 ] && show "$codepage" < "$f.bad" > "$f.bad2" && mv "$f.bad2" "$f.bad"
  if [ "$orig" = utf8 ]; then
    interleave "$t/$orig.orig" "$f.bad" 1 1 > "$f.mixed"
  else
    interleave "$t/$orig.orig" "$f.bad" 1 3 > "$f.mixed"
  fi
  for kind in damaged mixed good; do
    case $kind in
      damaged) in=$f.bad ;;
      mixed) in=$f.mixed ;;
      good) in=$t/$orig.orig ;;
    esac
    detected=$("$zv" --detect "$in" | sed -n 's/.* mangled //p')
    "$zv" -f utf8 -t utf8 --repair "$in" > "$f.$kind.out" 2> "$f.$kind.err" || true
    read -r same all < <(same_lines "$t/$orig.orig" "$f.$kind.out")
    share=$(awk -v s="$same" -v a="$all" 'BEGIN { printf "%.3f", 100 * s / a }')
    printf '%-22s %-8s %6s %%  %s/%s  %s\n' "$name" "$kind" "$share" "$same" "$all" \
      "${detected:-none}"
    if [ "$kind" = good ] && [ "$same" != "$all" ]; then
      echo "  good lines changed: $((all - same))"
      status=1
    fi
    awk -v s="$share" 'BEGIN { exit !(s < 99.9) }' && status=1
  done
done
exit $status
