#!/usr/bin/env bash
# Shows that restoring leaves e-mail addresses and URLs alone, on real German documentation:
# the text of installed Debian documentation packages (every HTML page, *.de.html where a
# package has pages in several languages; markup dropped, the values of href and src
# attributes kept as lines of their own) is written with "ss" for ä ö ü Ä Ö Ü ß by
# zarvendi-convert (utf8 -> ss:utf8) and restored (ss:utf8 -> utf8), by default and with
# --rules-only. Every e-mail address and URL of the original is then compared with the one at
# its place in each result.
#
#   bench/addresses.sh ZARVENDI_CONVERT [PACKAGE...]
#   (default gimp-help-de debian-reference-de libreoffice-help-de, those installed)
#
# Prints the counts; exits 1 when an address or URL that held none of the seven letters
# differs after the default restoration (one that held one cannot come back: the letter was
# written as two), 3 when none of the packages is installed. Not part of the tests.
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 ZARVENDI_CONVERT [PACKAGE...]" >&2
  exit 2
fi
zv=$1
shift
packages=("$@")
[ ${#packages[@]} -gt 0 ] || packages=(gimp-help-de debian-reference-de libreoffice-help-de)

work=$(mktemp -d "${TMPDIR:-/tmp}/zarvendi-addresses-XXXXXX")
trap 'rm -rf "$work"' EXIT
found=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || continue
  pages=$(dpkg -L "$package" | grep -E '\.x?html?(\.gz)?$' || true)
  if grep -qE '\.de\.x?html?(\.gz)?$' <<< "$pages"; then
    pages=$(grep -E '\.de\.x?html?(\.gz)?$' <<< "$pages")
  fi
  [ -n "$pages" ] || continue
  echo "$pages" >> "$work/pages.list"
  found+=("$package")
done
if [ ${#found[@]} -eq 0 ]; then
  echo "addresses.sh: none of ${packages[*]} is installed" >&2
  exit 3
fi

python3 - "$work/pages.list" "$work/text.txt" <<'PY'
import gzip, html.parser, sys, unicodedata

class Text(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.lines, self.cur = [], []
    def flush(self):
        line = " ".join("".join(self.cur).split())
        if line:
            self.lines.append(line)
        self.cur = []
    def handle_starttag(self, tag, attrs):
        self.flush()
        for name, value in attrs:
            if name in ("href", "src") and value:
                self.lines.append(" ".join(value.split()))
    def handle_endtag(self, tag):
        self.flush()
    def handle_data(self, data):
        self.cur.append(data)

with open(sys.argv[2], "w", encoding="utf-8") as out:
    for name in open(sys.argv[1]).read().split("\n"):
        if not name:
            continue
        opener = gzip.open if name.endswith(".gz") else open
        with opener(name, "rb") as f:
            raw = f.read().decode("utf-8", errors="replace")
        parser = Text()
        parser.feed(raw)
        parser.close()
        parser.flush()
        for line in parser.lines:
            line = unicodedata.normalize("NFC", line)
            if "\ufffd" not in line:
                out.write(line + "\n")
PY

"$zv" -f utf8 -t ss:utf8 -c < "$work/text.txt" > "$work/ss.txt"
"$zv" -f ss:utf8 -t utf8 < "$work/ss.txt" > "$work/restored.txt"
"$zv" -f ss:utf8 -t utf8 --rules-only < "$work/ss.txt" > "$work/rules.txt"

python3 - "$work/text.txt" "$work/restored.txt" "$work/rules.txt" "${found[*]}" <<'PY'
import re, sys

ADDRESS = re.compile(r"[\w.%+-]+@[\w-]+(?:\.[\w-]+)+|(?:https?|ftp|file)://[^\s<>\"']+"
                     r"|\bwww\.[^\s<>\"']+", re.UNICODE)
SEVEN = set("äöüÄÖÜß")

def lines(name):
    with open(name, encoding="utf-8") as f:
        return f.read().split("\n")

original, restored, rules = (lines(n) for n in sys.argv[1:4])
if not (len(original) == len(restored) == len(rules)):
    sys.exit("addresses.sh: the results have other line counts than the text")
total = emails = urls = with_letter = 0
differ = {"default": 0, "rules-only": 0}
shown = {"default": [], "rules-only": []}
for o, r, ro in zip(original, restored, rules):
    found = ADDRESS.findall(o)
    results = {"default": ADDRESS.findall(r), "rules-only": ADDRESS.findall(ro)}
    for k, address in enumerate(found):
        total += 1
        if "@" in address and "://" not in address:
            emails += 1
        else:
            urls += 1
        if SEVEN & set(address):
            with_letter += 1
            continue
        for name, got in results.items():
            after = got[k] if k < len(got) else ""
            if after != address:
                differ[name] += 1
                if len(shown[name]) < 5:
                    shown[name].append(address + " -> " + after)
print("packages: " + sys.argv[4])
print(f"lines: {len(original)}, addresses and URLs: {total} ({emails} e-mail, {urls} URL), "
      f"{with_letter} holding one of the seven letters (not compared)")
for name in ("default", "rules-only"):
    print(f"{name}: {differ[name]} of {total - with_letter} differ from the original")
    for s in shown[name]:
        print("  " + s)
sys.exit(1 if differ["default"] else 0)
PY
