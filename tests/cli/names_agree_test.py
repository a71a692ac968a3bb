"""The names of types and options agree everywhere they are shown.

The library's type table (read through the Python package) is what zarvendi-convert --list
prints, what the bash completion offers after -f, -t and "ss:" (the ASCII names after -t
alone), and what the man page's TYPES lists. The options of --help (made from the option table) are those that the man page
describes under OPTIONS, and its SYNOPSIS and the usage lines of --help name no other.

    names_agree_test.py ZARVENDI_CONVERT SOURCE_DIR   (ZARVENDI_LIBRARY names the library)
"""

import os
import re
import subprocess
import sys

tool, source = sys.argv[1], sys.argv[2]
sys.path.insert(0, os.path.join(source, "python"))
import zarvendi  # noqa: E402

failures = []


def agree(what, got, want):
    if got != want:
        failures.append(f"{what}:\n  got  {sorted(got)}\n  want {sorted(want)}")


def run(*args):
    return subprocess.run([tool, *args], check=True, capture_output=True, text=True).stdout


table = zarvendi.type_table()
names = {row.name: row for row in table}
aliases = {(a, row.name) for row in table for a, _ in row.aliases}
encoding_names = {n for row in table if row.kind == zarvendi.TypeKind.ENCODING
                  for n in [row.name, *(a for a, _ in row.aliases)]}
every_name = set(names) | {a for a, _ in aliases}
agree("Python's short names", dict(zarvendi.SHORT_NAMES), {row.type: row.name for row in table})

# --list: "N  name  label" rows, then "  other names   type, note" rows, then FORM:ENCODING.
listing = run("--list")
rows = re.findall(r"^(\d+) +(\S+) +(.+)$", listing, re.M)
agree("--list rows", set(rows), {(str(r.type), r.name, r.label) for r in table})
other = listing.split("Other names")[1].split("\n\n")[0]
listed = {(a, m.group(2)) for m in re.finditer(r"^  (.+?)  +(\w+)", other, re.M)
          for a in m.group(1).split()}
agree("--list other names", listed, aliases)
forms = {r.name for r in table if r.kind == zarvendi.TypeKind.TRANSLITERATION}
agree("--list FORM:ENCODING", set(re.findall(r"\b(s[sz]:\w+)", listing)),
      {f"{f}:{names[e].name}" for f in forms for e in names
       if names[e].kind == zarvendi.TypeKind.ENCODING})

# The completion, asked as bash asks it.
completion = os.path.join(source, "docs", "completion", "zarvendi-convert.bash")


def offered(*words):
    script = (f"source '{completion}'; COMP_WORDS=(zarvendi-convert {' '.join(words)}); "
              "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _zarvendi_convert; "
              "printf '%s\\n' \"${COMPREPLY[@]}\"")
    out = subprocess.run(["bash", "--norc", "-c", script], check=True, capture_output=True,
                         text=True).stdout
    return set(out.split())


# The other names of ASCII (the table 20127 of zarvendi.h's dos_code_page) are a target only:
# zarvendi-convert refuses them as a source, so they are offered after -t alone.
target_only = {a for row in table for a, page in row.aliases if page == 20127}
if not target_only:
    failures.append("the type table names no ASCII")
agree("completion after -f", offered("-f", "''"), every_name - target_only)
agree("completion after -t", offered("-t", "''"), every_name - {"auto"})
agree("completion after -f ss:", offered("-f", "ss:"),
      {"ss:" + n for n in encoding_names - target_only})
agree("completion after -t ss:", offered("-t", "ss:"), {"ss:" + n for n in encoding_names})

# The man page: the TYPES tables, then the options.
man = open(os.path.join(source, "docs", "man", "zarvendi-convert.1"), encoding="utf-8").read()
man = man.replace("\\-", "-")
types = man.split(".SH TYPES")[1].split(".SH ")[0]
agree("man page type rows", {(n, name) for n, name in re.findall(r"^(\d+)\t(\S+)\t", types, re.M)},
      {(str(r.type), r.name) for r in table})
agree("man page other names",
      {(a.strip(), t) for t, rest in re.findall(r"^(\w+)\t([^(\n]+)", types, re.M)
       for a in rest.split(",") if t in names},
      aliases)

# The option column: "  -q, -s, --quiet, --silent", "  -f, --from, --from-code FROM".
help_options = {o for names in re.findall(r"^ +(--?[\w-]+(?:, --?[\w-]+)*)", run("--help"), re.M)
                for o in names.split(", ")}
options_part = man.split(".SH OPTIONS")[1].split(".SH ")[0]
described = set()
for head in re.findall(r"^\.TP\n(.*)$", options_part, re.M):
    described |= set(re.findall(r"(?<![\w-])(--?[a-z][\w-]*)", head))
agree("man page OPTIONS against --help", described, help_options)
synopsis = man.split(".SH SYNOPSIS")[1].split(".SH ")[0]
unknown = set(re.findall(r"(?<![\w-])(--?[a-z][\w-]*)", synopsis)) - help_options
agree("options of the man page's SYNOPSIS that --help lacks", unknown, set())
usage = run("--help").split("\n\n")[0]
agree("options of the usage lines that --help lacks",
      set(re.findall(r"(?<![\w-])(--?[a-z][\w-]*)", usage)) - help_options, set())

for failure in failures:
    print("FAIL:", failure)
if not failures:
    print(f"{len(table)} types, {len(aliases)} other names and {len(help_options)} options agree")
sys.exit(1 if failures else 0)
