#!/usr/bin/env bash
# Makes a corpus of real German prose from installed Debian documentation packages, in the
# forms that bench/compare.sh and zarvendi_bench take.
#
#   bench/realprose.sh OUTDIR SIZE [PACKAGE...]
#   (default gimp-help-de debian-reference-de libreoffice-help-de)
#
# Takes the packages' HTML pages (for a package with pages in several languages, those named
# *.de.html), drops the markup (tags; script, style, pre and code elements; entities decoded),
# splits the text at block elements and keeps the lines that read as German prose: at least
# six words and 40 characters, mostly letters, with at least two common German words and at
# most one common English word. Each line is kept once, in the order found. These lines,
# repeated, make SIZE characters (whole lines; the last repetition is cut at a line end).
#
# A character that a form's code page lacks is replaced: „ “ ” become ", ‚ ‘ ’ ', – — − -,
# … ..., € EUR, ‹ › < >, arrows -> <- =>, × x, narrow and no-break spaces a space; any other
# is dropped. The UTF-8 and ss forms hold the characters of Windows-1252 (so -f utf8 -t
# windows converts all of it); the three code-page forms hold only those that all three code
# pages have (so each converts to each other in full), character for character the same.
# Written to OUTDIR:
#
#   real-utf8.txt        the text in UTF-8, in the characters of Windows-1252
#   real-ss-utf8.txt     the same with ä ö ü Ä Ö Ü ß written ae oe ue Ae Oe Ue ss
#   real-ss-windows.txt  the same in Windows-1252
#   real-ss-ascii.txt    the lines of real-ss-utf8.txt that are pure ASCII (the same bytes in
#                        UTF-8 and Windows-1252), repeated to at least SIZE bytes
#   real-dos.txt         the text in code page 850, in the characters all three code pages have
#   real-windows.txt     the same in Windows-1252
#   real-mac.txt         the same in Mac OS Roman
#   real.log             one line: packages, lines, characters, distinct words, replacements
#
# Installs a missing PACKAGE with apt-get (as root or with sudo); exits with 3 and a line on
# standard error when it cannot.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 OUTDIR SIZE [PACKAGE...]" >&2
  exit 2
fi
out=$1
size=$2
shift 2
packages=("$@")
[ ${#packages[@]} -gt 0 ] || packages=(gimp-help-de debian-reference-de libreoffice-help-de)

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
missing=()
for package in "${packages[@]}"; do
  installed "$package" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if sudo -n true 2>/dev/null; then
      sudo=(sudo -n)
    else
      echo "realprose.sh: ${missing[*]} not installed and installing needs root or sudo" >&2
      exit 3
    fi
  fi
  echo "realprose.sh: installing ${missing[*]}" >&2
  log=${TMPDIR:-/tmp}/realprose-apt.log
  { "${sudo[@]}" apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
      "${missing[@]}"; } > "$log" 2>&1 || true
  for package in "${missing[@]}"; do
    if ! installed "$package"; then
      echo "realprose.sh: could not install $package (see $log)" >&2
      exit 3
    fi
  done
fi

mkdir -p "$out"
: > "$out/pages.list"
for package in "${packages[@]}"; do
  pages=$(dpkg -L "$package" | grep -E '\.x?html?(\.gz)?$' || true)
  if grep -qE '\.de\.x?html?(\.gz)?$' <<< "$pages"; then
    pages=$(grep -E '\.de\.x?html?(\.gz)?$' <<< "$pages")
  fi
  if [ -z "$pages" ]; then
    echo "realprose.sh: $package holds no HTML pages" >&2
    exit 3
  fi
  echo "$pages" >> "$out/pages.list"
done

python3 - "$out" "$size" "${packages[*]}" "$out/pages.list" <<'PY'
import gzip, html.parser, re, sys, unicodedata

out, size, packages = sys.argv[1], int(sys.argv[2]), sys.argv[3]
BLOCK = {"p", "div", "li", "td", "th", "tr", "dt", "dd", "h1", "h2", "h3", "h4", "h5", "h6",
         "br", "title", "table", "ul", "ol", "dl", "blockquote", "section", "article", "caption",
         "figcaption", "body", "html", "head", "hr"}
SKIP = {"script", "style", "pre", "code", "kbd", "samp", "tt"}

class Text(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.lines, self.cur, self.skip = [], [], 0
    def flush(self):
        line = " ".join("".join(self.cur).split())
        if line:
            self.lines.append(line)
        self.cur = []
    def handle_starttag(self, tag, attrs):
        if tag in SKIP:
            self.skip += 1
        elif tag in BLOCK:
            self.flush()
    def handle_startendtag(self, tag, attrs):
        if tag in BLOCK:
            self.flush()
    def handle_endtag(self, tag):
        if tag in SKIP:
            self.skip = max(0, self.skip - 1)
        elif tag in BLOCK:
            self.flush()
    def handle_data(self, data):
        if not self.skip:
            self.cur.append(data)

COMMON = {"der", "die", "das", "und", "ist", "nicht", "mit", "sie", "ein", "eine", "den", "dem",
          "des", "von", "zu", "auf", "für", "sich", "auch", "wird", "werden", "im", "es",
          "bei", "oder", "wenn", "kann", "können", "diese", "dieser", "wie", "aus", "nur", "sind"}
ENGLISH = {"the", "and", "you", "is", "of", "to", "with", "this", "that", "it", "are", "for"}
WORD = re.compile(r"[^\W\d_]+")

def prose(line):
    words = WORD.findall(line)
    if len(words) < 6 or len(line) < 40:
        return False
    letters = sum(len(w) for w in words)
    if letters < 0.75 * len(line.replace(" ", "")):
        return False
    lower = {w.lower() for w in words}
    return len(lower & COMMON) >= 2 and len(lower & ENGLISH) < 2

seen, lines = set(), []
pages = 0
for name in open(sys.argv[4]).read().split("\n"):
    if not name:
        continue
    opener = gzip.open if name.endswith(".gz") else open
    with opener(name, "rb") as f:
        raw = f.read()
    pages += 1
    parser = Text()
    parser.feed(raw.decode("utf-8", errors="replace"))
    parser.close()
    parser.flush()
    for line in parser.lines:
        line = unicodedata.normalize("NFC", line)
        if "\ufffd" not in line and prose(line) and line not in seen:
            seen.add(line)
            lines.append(line)
if not lines:
    sys.exit("realprose.sh: no German prose lines found in " + packages)

# Replacements for characters a code page lacks; any other missing character is dropped.
SUBST = {"„": '"', "“": '"', "”": '"', "‚": "'", "‘": "'", "’": "'", "–": "-", "—": "-",
         "…": "...", "€": "EUR", "‹": "<", "›": ">", "→": "->", "←": "<-", "⇒": "=>",
         "\u00a0": " ", "\u2009": " ", "\u202f": " ", "−": "-", "×": "x"}
dropped = {}

def fit(text, codec, where):
    res = []
    for ch in text:
        try:
            ch.encode(codec)
            res.append(ch)
            continue
        except UnicodeEncodeError:
            pass
        sub = SUBST.get(ch, "")
        try:
            sub.encode(codec)
        except UnicodeEncodeError:
            sub = ""
        dropped.setdefault(where, [0, 0])[0 if sub else 1] += 1
        res.append(sub)
    return "".join(res)

base = [fit(l, "cp1252", "windows") for l in lines]
base = [l for l in base if l.strip()]
common = [fit(fit(l, "cp850", "code pages"), "mac_roman", "code pages") for l in base]
SS = str.maketrans({"ä": "ae", "ö": "oe", "ü": "ue", "Ä": "Ae", "Ö": "Oe", "Ü": "Ue", "ß": "ss"})
forms = {
    "utf8": [l.encode("utf-8") for l in base],
    "ss-utf8": [l.translate(SS).encode("utf-8") for l in base],
    "ss-windows": [l.translate(SS).encode("cp1252") for l in base],
    "dos": [l.encode("cp850") for l in common],
    "windows": [l.encode("cp1252") for l in common],
    "mac": [l.encode("mac_roman") for l in common],
}

# Whole repetitions of all lines, then the first lines once more, up to SIZE characters.
chars = [len(l) + 1 for l in base]
total = sum(chars)
reps, rest = divmod(size, total)
cut = 0
while cut < len(base) and rest >= chars[cut]:
    rest -= chars[cut]
    cut += 1
for name, enc in forms.items():
    once = b"\n".join(enc) + b"\n"
    with open(f"{out}/real-{name}.txt", "wb") as f:
        for _ in range(reps):
            f.write(once)
        f.write(b"".join(e + b"\n" for e in enc[:cut]))
ascii_lines = [e for e in forms["ss-utf8"] if e.isascii()]
ascii_once = b"\n".join(ascii_lines) + b"\n"
with open(f"{out}/real-ss-ascii.txt", "wb") as f:
    n = 0
    while n < size:
        f.write(ascii_once)
        n += len(ascii_once)

words = set()
for l in base:
    words.update(WORD.findall(l))
seven = sum(l.count(c) for l in base for c in "äöüÄÖÜß")
def lost(where):
    r, d = dropped.get(where, [0, 0])
    return f"{where} {r} replaced, {d} dropped"
with open(f"{out}/real.log", "w") as f:
    f.write(f"{packages}: {pages} pages, {len(base)} distinct prose lines, {total} characters "
            f"({len(words)} distinct words, {seven} of the seven letters) repeated to "
            f"{reps * total + sum(chars[:cut])} characters; {len(ascii_lines)} pure-ASCII ss "
            f"lines ({len(ascii_once)} bytes) repeated to at least {size} bytes; characters "
            f"a code page lacks, in the distinct lines: {lost('windows')} (all forms), "
            f"{lost('code pages')} more (the code-page forms)\n")
PY
rm -f "$out/pages.list"
cat "$out/real.log"
