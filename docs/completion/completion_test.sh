#!/bin/bash
# Checks the bash completion files against the programs: zarvendi-convert's completion offers
# every option of its --help and only options that it takes, exactly the type names of its
# --list (after -f none that --list marks "a target only", after -t not auto) and after "ss:"
# or "sz:" the names of an encoding, zarvendi's the switches of its --help, and both complete
# file names where a file is expected.
#   completion_test.sh COMPLETION_DIR ZARVENDI_CONVERT [ZARVENDI]
set -u
dir=$(cd "$1" && pwd) || exit 1
tool=$(realpath "$2") gui=${3:+$(realpath "$3")}

work=$(mktemp -d "${TMPDIR:-/tmp}/zarvendi-completion-XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# The lines of standard input, sorted and joined by blanks.
set_of() { sed '/^$/d' | LC_ALL=C sort -u | paste -sd ' '; }

# shellcheck source=/dev/null
source "$dir/zarvendi-convert.bash" || exit 1
# shellcheck source=/dev/null
source "$dir/zarvendi.bash" || exit 1

# complete W0|W1|...|WN: the completions offered for the last word, as bash splits the command
# line into COMP_WORDS (at blanks, and around "=").
complete_words() {
  IFS='|' read -r -a COMP_WORDS <<< "$1"
  [[ $1 == *'|' ]] && COMP_WORDS+=('')
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="${COMP_WORDS[*]}"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  local registered
  registered=$(complete -p "${COMP_WORDS[0]}" 2> /dev/null) || { echo "<no completion>"; return; }
  local function=${registered#*-F }
  function=${function%% *}
  "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]:-}"
  printf '%s\n' "${COMPREPLY[@]}" | set_of
}

# The options that --help describes: "  -f, --from FROM ..." and "      --stats ...".
help_options=$("$tool" --help | grep -oE '^ +(-[a-z], )*--?[a-z][a-z-]*(, --[a-z][a-z-]*)?' |
  tr ', ' '\n\n' | set_of)
# The type names of --list: the second column of the table, then the other names; and the
# transliterations with their encoding ("ss:utf8"), on lines of their own at its end.
list_types=$("$tool" --list | awk -F '  +' '
  /^Other names/ { other = 1; next }
  !other && $1 ~ /^[0-9]+$/ { print $2 }
  other && NF > 2 { print $2 }' | tr ' ' '\n' | set_of)
list_forms=$("$tool" --list | grep -E '^  s[sz]:' | tr ' ' '\n' | set_of)
# The other names that --list marks "(a target only)".
target_only=$("$tool" --list | awk -F '  +' '/^Other names/ { other = 1; next }
  other && NF > 2 && /\(a target only\)/ { print $2 }' | tr ' ' '\n' | set_of)
[ -n "$help_options" ] && [ -n "$list_types" ] && [ -n "$list_forms" ] && [ -n "$target_only" ] ||
  { echo "FAIL: --help or --list gave nothing"; exit 1; }
without() { LC_ALL=C comm -23 <(echo "$1" | tr ' ' '\n') <(echo "$2" | tr ' ' '\n') | set_of; }
targets=$(without "$list_types" auto)
sources=$(without "$list_types" "$target_only")
# After the colon: every name of a type that is an encoding (for a source, none that is a
# target only).
encodings=$(echo "$list_types" | tr ' ' '\n' | grep -vxE 'auto|ss|sz' | set_of)
source_encodings=$(without "$encodings" "$target_only")
with_form() { echo "$2" | tr ' ' '\n' | sed "s/^/$1/" | set_of; }
# --list's FORM:ENCODING lines name each form with the four encodings' short names; those
# are offered after the colon for a source and for a target alike.
# Each FORM:ENCODING that --list shows is offered.
for name in $list_forms; do
  for option in -f -t; do
    [[ " $(complete_words "zarvendi-convert|$option|${name%%:*}:") " == *" $name "* ]] ||
      fail "'$option ${name%%:*}:' does not offer $name"
  done
done
# zarvendi's switches, from the lines "  zarvendi --open DATEI..." of its --help.
switches='--help --open --version -Automation'
if [ -n "$gui" ]; then
  switches=$("$gui" --help | sed -nE 's/^ +zarvendi (-[-A-Za-z]+).*/\1/p' | set_of)
  [ -n "$switches" ] || { echo "FAIL: zarvendi --help names no switch"; exit 1; }
fi

cd "$work" || exit 1
mkdir brief.d 'mit leer'
touch brief.txt brot.txt a:brief.txt -- -strich.txt

# Cases: the words typed | what the completion must offer.
# Every option of --help is offered, and every option offered is one that the program takes.
offered=$(complete_words "zarvendi-convert|-")
missing=$(LC_ALL=C comm -23 <(echo "$help_options" | tr ' ' '\n') <(echo "$offered" | tr ' ' '\n'))
[ -z "$missing" ] || fail "options of --help not offered: $(echo $missing)"
for option in $offered; do
  "$tool" "$option" < /dev/null 2>&1 | grep -q "unknown option" && fail "$option is not an option"
done
[ "$(complete_words "zarvendi-convert|--")" = "$(echo "$offered" | tr ' ' '\n' | grep -- '^--' | set_of)" ] ||
  fail "'zarvendi-convert --' does not offer the long options"

cases=(
  "zarvendi-convert|-f|;$sources"
  "zarvendi-convert|--from-code|;$sources"
  "zarvendi-convert|--to|;$targets"
  "zarvendi-convert|-t|au;"
  "zarvendi-convert|-f|CP;cp1252 cp437 cp850 cp858"
  "zarvendi-convert|--from|=|u;utf-8 utf8"
  "zarvendi-convert|--to|=|u;us-ascii utf-8 utf8"
  "zarvendi-convert|--from|=;$sources"
  "zarvendi-convert|--to-code|=;$targets"
  "zarvendi-convert|-f|a;auto"
  "zarvendi-convert|-t|a;ansi_x3.4-1968 ascii"
  "zarvendi-convert|-fa;-fauto"
  "zarvendi-convert|-ta;-tansi_x3.4-1968 -tascii"
  "zarvendi-convert|-fmac;-fmac -fmacintosh -fmacroman"
  "zarvendi-convert|-tau;"
  "zarvendi-convert|-f|ss:;$(with_form ss: "$source_encodings")"
  "zarvendi-convert|-t|ss:;$(with_form ss: "$encodings")"
  "zarvendi-convert|--to|=|SZ:u;sz:us-ascii sz:utf-8 sz:utf8"
  "zarvendi-convert|-t|ss:w;ss:windows ss:windows-1252"
  "zarvendi-convert|-f|ss:x;"
  "zarvendi-convert|-f|ss:a;"
  "zarvendi-convert|-fsz:mac;-fsz:mac -fsz:macintosh -fsz:macroman"
  "zarvendi-convert|-fsz:u;-fsz:utf-8 -fsz:utf8"
  "zarvendi-convert|-tsz:u;-tsz:us-ascii -tsz:utf-8 -tsz:utf8"
  "zarvendi-convert|-f|sz|:;$source_encodings"
  "zarvendi-convert|-t|sz|:;$encodings"
  "zarvendi-convert|-t|ss|:|cp;cp1252 cp437 cp850 cp858"
  "zarvendi-convert|--from|=|ss|:|u;utf-8 utf8"
  "zarvendi-convert|-fss|:|l;l1 l9 latin1 latin9"
  "zarvendi-convert|--to-code|=|iso;iso-8859-1 iso-8859-15 iso8859-1 iso8859-15"
  "zarvendi-convert|-o|a|:|bri;brief.txt"
  "zarvendi-convert|-f|dos|-t|windows|br;brief.d brief.txt brot.txt"
  "zarvendi-convert|-o|mi;mit leer"
  "zarvendi-convert|--output-dir|b;brief.d"
  "zarvendi-convert|-j|;"
  "zarvendi-convert|--output|=|bro;brot.txt"
  "zarvendi-convert|-f|ss|--|-;-strich.txt"
  "zarvendi|-;$switches"
  "zarvendi|-A;-Automation"
  "zarvendi|/tmp/steuer|-a;-Automation"
  "zarvendi|-x;"
  "zarvendi|bri;brief.d brief.txt"
  "zarvendi|--open|-;-strich.txt"
  "zarvendi|--open|x.txt|bri;brief.d brief.txt"
  "zarvendi|--help|;"
)
for c in "${cases[@]}"; do
  typed=${c%%;*} want=${c#*;}
  got=$(complete_words "$typed")
  [ "$got" = "$want" ] || fail "'${typed//|/ }': got '$got', want '$want'"
done

# Both files are plain bash that loads without bash-completion and without errors.
for f in "$dir"/*.bash; do
  out=$(bash --norc -c "source '$f'" 2>&1) && [ -z "$out" ] || fail "$f: $out"
done

[ "$failures" -eq 0 ] && echo "completion offers $(echo "$offered" | wc -w) options, \
$(echo "$list_types" | wc -w) type names and file names"
exit $((failures > 0))
