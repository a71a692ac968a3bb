#!/bin/bash
# Compares zarvendi-convert with the usual tools on large German texts, in wall time and
# peak memory (medians of several runs), and prints the ratios.
#
#   bench/compare.sh [BUILD_DIR]        (default: build-rel beside this folder's parent)
#
# Environment: RUNS (runs per case, default 5), SIZE (bytes of the DOS texts, default 256 MiB),
# WORK (folder for the texts, default a new one in $TMPDIR, removed at the end), PARTS (which
# comparisons, default "classic utf8 pages goals"): classic = dos -> windows and ss -> windows
# on the word text, utf8 = the conversions to and from UTF-8 on prose, pages = the six
# conversions between the three code pages and ss -> windows on prose, each beside tr;
# goals = the speed goals on generated prose and on real German prose (bench/realprose.sh
# makes it from REAL_PACKAGES, default "gimp-help-de debian-reference-de libreoffice-help-de",
# installing them when missing; without them the real part is skipped with a line that says
# so): ss -> utf8 against ss -> windows, the code pages and utf8 -> windows against tr, and
# -f auto against the fixed type on every form, in wall and CPU time. Its cases run in turn,
# each round in the other order, pinned to one core with taskset (PIN, the CPU number,
# default the last; PIN=none: not pinned, so that the look of -f auto at a large text runs on
# every processor as it does for its users); it prints medians and minima and the load of
# every run.
#
# BUILD_DIR is configured as a Release build without the Qt parts, and only the three
# programs needed here are built. The texts come from zarvendi-gentext (fixed seed: the same
# bytes every time): a DOS text and its "ss" transliteration; prose in code page 850 (SIZE
# bytes), for pages also in Windows-1252 and Mac OS Roman with the same characters; prose with
# „ “ – € in UTF-8 (SIZE characters) and the same with the seven letters transliterated with
# "ss". zarvendi-measure runs each command and reports its wall time and the peak resident set
# of it and everything it waited for. Not part of the tests.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-rel}
runs=${RUNS:-5}
size=${SIZE:-268435456}
parts=" ${PARTS:-classic utf8 pages goals} "
part() { [[ $parts == *" $1 "* ]]; }

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZARVENDI_GUI=OFF > /dev/null
cmake --build "$build" -j2 --target zarvendi-convert zarvendi-gentext zarvendi-measure > /dev/null
zv=$build/bin/zarvendi-convert
measure=$build/bin/zarvendi-measure
gentext=$build/bin/zarvendi-gentext

if [ -n "${WORK:-}" ]; then
  work=$WORK
  mkdir -p "$work"
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/zarvendi-compare-XXXXXX")
  trap 'rm -rf "$work"' EXIT
fi
# classic: the two texts, one output kept for the check, and the copy that -f auto makes of a
# pipe. utf8: the three prose texts (UTF-8 about 2 % longer) and the copy of -f auto. pages:
# the prose in Windows-1252 and Mac OS Roman, and without utf8 the DOS and ss prose as well
# (its checks keep no output on disk).
need=$((64 << 20))
part classic && need=$((need + size * 4))
part utf8 && need=$((need + size * 9 / 2))
if part pages || part goals; then
  need=$((need + size * 2))
  part utf8 || need=$((need + size * 21 / 10))
fi
# goals: the generated ss prose in Windows-1252 and its ASCII lines, the seven real forms.
part goals && need=$((need + size * 9))
avail=$(df --output=avail -B1 "$work" | tail -1 | tr -d ' ')
if [ "$avail" -lt "$need" ]; then
  echo "compare.sh: $work has $((avail >> 20)) MiB free, $((need >> 20)) MiB needed" >&2
  exit 1
fi
export TMPDIR=$work  # where -f auto on a pipe puts its copy

export LC_ALL=C
dos_bytes=$'\204\216\224\231\201\232\341'
win_bytes=$'\344\304\366\326\374\334\337'
mac_bytes=$'\212\200\232\205\237\206\247'
same() { cmp -s "$1" "$2" && echo same || echo DIFFERENT; }

if part classic; then
  dos=$work/dos.txt
  ss=$work/ss.txt
  "$gentext" "$dos" "$ss" "$size" 2> "$work/gentext.log"
  printf 's/ae/\344/g\ns/Ae/\304/g\ns/oe/\366/g\ns/Oe/\326/g\ns/ue/\374/g\ns/Ue/\334/g\ns/ss/\337/g\n' \
    > "$work/map.sed"

  # The same result from all three tools for dos -> windows (the text has no other bytes above
  # 0x7F, where the code pages would differ).
  "$zv" -f dos -t windows "$dos" > "$work/zv.out"
  tr "$dos_bytes" "$win_bytes" < "$dos" | cmp -s - "$work/zv.out" && same_tr=same || same_tr=DIFFERENT
  iconv -f CP437 -t WINDOWS-1252 "$dos" | cmp -s - "$work/zv.out" && same_iconv=same || same_iconv=DIFFERENT
  rm -f "$work/zv.out"
fi

pdos=$work/prose-dos.txt
pwin=$work/prose-windows.txt
pmac=$work/prose-mac.txt
putf8=$work/prose-utf8.txt
pss=$work/prose-ss.txt
if part utf8 || part pages || part goals; then
  # One run for the code-page forms: the same prose, character for character, in each.
  if part pages || part goals; then
    "$gentext" --prose --cp850 --dos "$pdos" --windows "$pwin" --mac "$pmac" "$size" \
      2> "$work/gentext-dos.log"
  else
    "$gentext" --prose --cp850 --dos "$pdos" "$size" 2> "$work/gentext-dos.log"
  fi
  if part utf8 || part goals; then
    "$gentext" --prose --utf8 "$putf8" --ss "$pss" "$size" 2> "$work/gentext-utf8.log"
  else
    "$gentext" --prose --ss "$pss" "$size" 2> "$work/gentext-utf8.log"
  fi
fi

if part utf8; then
  # The conversions between a code page and UTF-8 against the forms that the generator writes
  # of the same prose, without keeping them on disk.
  form() { "$gentext" --prose "$@" /dev/stdout "$size" 2> /dev/null; }
  same_p_zv=$(same <("$zv" -f dos -t utf8 "$pdos") <(form --cp850 --utf8))
  same_p_iconv=$(same <(iconv -f CP850 -t UTF-8 "$pdos") <(form --cp850 --utf8))
  same_u_zv=$(same <("$zv" -f utf8 -t windows "$putf8") <(form --windows))
  same_u_auto=$(same <("$zv" -f auto -t windows "$putf8") <(form --windows))
  same_u_iconv=$(same <(iconv -f UTF-8 -t WINDOWS-1252 "$putf8") <(form --windows))
fi

declare -A page_file=([dos]=$pdos [windows]=$pwin [mac]=$pmac)
declare -A page_bytes=([dos]=$dos_bytes [windows]=$win_bytes [mac]=$mac_bytes)
page_pairs="dos:windows windows:dos dos:mac mac:dos windows:mac mac:windows"
if part pages; then
  # Between two code pages the seven letters change and every other byte passes unchanged.
  # Each output is checked twice: against tr, which does just that, and against the
  # generator's form of the prose in the target code page, which it must match in every byte
  # but those of the other characters above 0x7F (» « é è à ç É); there the source byte stays.
  # Each of these has other bytes in each code page, so the count of differing bytes is
  # theirs exactly.
  others=$(tr -d '\000-\177'"$dos_bytes" < "$pdos" | wc -c)
  declare -A page_check
  for pair in $page_pairs; do
    src=${pair%:*}
    dst=${pair#*:}
    as_tr=$(same <("$zv" -f "$src" -t "$dst" "${page_file[$src]}") \
                 <(tr "${page_bytes[$src]}" "${page_bytes[$dst]}" < "${page_file[$src]}"))
    # cmp -l: offset, byte of the output, byte of the generator's form (octal).
    seven_octal=$(printf '%s' "${page_bytes[$dst]}" | od -An -to1)
    as_gen=$({ cmp -l <("$zv" -f "$src" -t "$dst" "${page_file[$src]}") "${page_file[$dst]}" 2>&1 ||
               true; } |
             awk -v seven="$seven_octal" -v others="$others" '
               BEGIN { split(seven, s, " "); for (i in s) letter[s[i]] = 1 }
               /EOF/ { bad = 1; next }
               { ++n; if ($3 in letter) bad = 1 }
               END { print (bad || n != others) ? "DIFFERENT" : "same" }')
    page_check[$pair]="tr $as_tr, generator $as_gen"
  done
fi

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -A time_of mem_of
# run KEY [-i IN] COMMAND...: RUNS runs to /dev/null; median seconds and median peak KiB.
run() {
  local key=$1
  shift
  local times=() mems=() line
  for ((i = 0; i < runs; i++)); do
    line=$("$measure" -o /dev/null "$@" 2>&1 > /dev/null | tail -1)
    read -r t m status _ <<< "$line"
    if [ "$status" != 0 ]; then
      echo "compare.sh: $key failed: $line" >&2
      exit 1
    fi
    times+=("$t")
    mems+=("$m")
  done
  time_of[$key]=$(printf '%s\n' "${times[@]}" | median)
  mem_of[$key]=$(printf '%s\n' "${mems[@]}" | median)
}

row() {
  printf '  %-44s %8.3f s %8.1f MiB\n' "$2" "${time_of[$1]}" "$(awk -v k="${mem_of[$1]}" 'BEGIN { print k / 1024 }')"
}
ratio() { awk -v a="${time_of[$1]}" -v b="${time_of[$2]}" 'BEGIN { printf "%.2f", a / b }'; }
mib() { awk -v k="${mem_of[$1]}" 'BEGIN { printf "%.1f", k / 1024 }'; }

load_before=$(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo unknown)
if part classic; then
  cat "$dos" "$ss" > /dev/null  # into the page cache before anything is timed
  run cat_dos -i "$dos" cat
  run tr_dos -i "$dos" tr "$dos_bytes" "$win_bytes"
  run iconv_dos iconv -f CP437 -t WINDOWS-1252 "$dos"
  run zv_dos "$zv" -f dos -t windows "$dos"
  run zv_dos_auto "$zv" -f auto -t windows "$dos"
  run zv_dos_pipe sh -c "cat '$dos' | '$zv' -f dos -t windows"
  run zv_dos_auto_pipe sh -c "cat '$dos' | '$zv' -f auto -t windows"

  run cat_ss -i "$ss" cat
  run tr_ss -i "$ss" tr "$dos_bytes" "$win_bytes"
  run sed_ss sed -f "$work/map.sed" "$ss"
  run zv_ss "$zv" -f ss -t windows "$ss"
  run zv_ss_auto "$zv" -f auto -t windows "$ss"
  run zv_ss_pipe sh -c "cat '$ss' | '$zv' -f ss -t windows"
  run zv_ss_auto_pipe sh -c "cat '$ss' | '$zv' -f auto -t windows"
fi

if part utf8; then
  cat "$pdos" "$putf8" "$pss" > /dev/null
  # tr maps the seven DOS bytes on every text: the cost of one table look-up a byte.
  run cat_pdos -i "$pdos" cat
  run tr_pdos -i "$pdos" tr "$dos_bytes" "$win_bytes"
  run iconv_pdos iconv -f CP850 -t UTF-8 "$pdos"
  run zv_pdos "$zv" -f dos -t utf8 "$pdos"
  run zv_pdos_pipe sh -c "cat '$pdos' | '$zv' -f dos -t utf8"

  run cat_putf8 -i "$putf8" cat
  run tr_putf8 -i "$putf8" tr "$dos_bytes" "$win_bytes"
  run iconv_putf8 iconv -f UTF-8 -t WINDOWS-1252 "$putf8"
  run zv_putf8 "$zv" -f utf8 -t windows "$putf8"
  run zv_putf8_auto "$zv" -f auto -t windows "$putf8"
  run zv_putf8_pipe sh -c "cat '$putf8' | '$zv' -f utf8 -t windows"
  run zv_putf8_auto_pipe sh -c "cat '$putf8' | '$zv' -f auto -t windows"

  run cat_pss -i "$pss" cat
  run zv_pss_utf8 "$zv" -f ss -t utf8 "$pss"
  run zv_pss_win "$zv" -f ss -t windows "$pss"
  run zv_pss_utf8_pipe sh -c "cat '$pss' | '$zv' -f ss -t utf8"
  run zv_pss_win_pipe sh -c "cat '$pss' | '$zv' -f ss -t windows"
fi

if part pages; then
  cat "$pdos" "$pwin" "$pmac" "$pss" > /dev/null
  for page in dos windows mac; do
    run "cat_page_$page" -i "${page_file[$page]}" cat
  done
  for pair in $page_pairs; do
    src=${pair%:*}
    dst=${pair#*:}
    run "tr_$pair" -i "${page_file[$src]}" tr "${page_bytes[$src]}" "${page_bytes[$dst]}"
    run "zv_$pair" "$zv" -f "$src" -t "$dst" "${page_file[$src]}"
  done
  # tr maps the seven DOS bytes on the ss prose: the cost of one table look-up a byte.
  run cat_page_ss -i "$pss" cat
  run tr_ss:windows -i "$pss" tr "$dos_bytes" "$win_bytes"
  run zv_ss:windows "$zv" -f ss -t windows "$pss"
fi

if part goals; then
  # The forms of each prose for the goals: gen = the generated prose (its ss form also in
  # Windows-1252, and its pure-ASCII lines), real = bench/realprose.sh's text of SIZE characters.
  declare -A text=([gen:dos]=$pdos [gen:windows]=$pwin [gen:mac]=$pmac [gen:utf8]=$putf8
                   [gen:ss-utf8]=$pss [gen:ss-windows]=$work/prose-ss-windows.txt
                   [gen:ss-ascii]=$work/prose-ss-ascii.txt)
  iconv -f UTF-8 -t WINDOWS-1252 "$pss" > "${text[gen:ss-windows]}"
  LC_ALL=C grep -av $'[\x80-\xff]' "$pss" > "${text[gen:ss-ascii]}" || true
  goal_sets=gen
  # -f auto on each form against its fixed type: FORM:FROM:TO.
  auto_forms="dos:dos:windows windows:windows:dos mac:mac:windows utf8:utf8:windows
              ss-utf8:ss:utf8 ss-windows:ss:windows ss-ascii:ss:windows"
  real_note=
  # shellcheck disable=SC2086  # the package names are words
  if "$root/bench/realprose.sh" "$work/real" "$size" ${REAL_PACKAGES:-} \
       > "$work/realprose.log" 2> "$work/realprose.err"; then
    goal_sets="gen real"
    for form in dos windows mac utf8 ss-utf8 ss-windows ss-ascii; do
      text[real:$form]=$work/real/real-$form.txt
    done
  else
    real_note="skipped: $(tail -1 "$work/realprose.err")"
  fi

  if [ "${PIN:-}" = none ]; then
    pin=()
  else
    pin=(taskset -c "${PIN:-$(($(nproc) - 1))}")
  fi
  # goal_case KEY ARGS...: a case, KEY and the arguments of zarvendi-measure.
  declare -a goal_keys=()
  declare -A goal_cmd goal_label goal_wall goal_cpu goal_mem goal_load
  goal_case() {
    local key=$1
    shift
    goal_keys+=("$key")
    goal_cmd[$key]=$(printf '%q ' "$@")
  }
  # With $set the text set: t FORM, its file; zv_case KEY FORM FROM TO, zarvendi-convert on
  # it; tr_case KEY FORM SRC DST, tr mapping the seven letters' bytes of code page SRC to those
  # of DST on it.
  t() { echo "${text[$set:$1]}"; }
  zv_case() {
    goal_label[$1]="zv -f $3 -t $4 $2"
    goal_case "$1" "$zv" -f "$3" -t "$4" "$(t "$2")"
  }
  tr_case() {
    goal_label[$1]="tr $3 -> $4 $2"
    goal_case "$1" -i "$(t "$2")" tr "${page_bytes[$3]}" "${page_bytes[$4]}"
  }
  for set in $goal_sets; do
    zv_case "$set:ss:utf8" ss-utf8 ss utf8
    zv_case "$set:ss:windows" ss-windows ss windows
    tr_case "$set:tr:ss" ss-windows dos windows
    if [ -s "$(t ss-ascii)" ]; then
      zv_case "$set:ascii:utf8" ss-ascii ss utf8
      zv_case "$set:ascii:windows" ss-ascii ss windows
    fi
    zv_case "$set:utf8:windows" utf8 utf8 windows
    tr_case "$set:tr:utf8" utf8 dos windows
    for pair in $page_pairs; do
      zv_case "$set:$pair" "${pair%:*}" "${pair%:*}" "${pair#*:}"
      tr_case "$set:tr:$pair" "${pair%:*}" "${pair%:*}" "${pair#*:}"
    done
    for entry in $auto_forms; do
      IFS=: read -r form from to <<< "$entry"
      if [ -s "$(t "$form")" ]; then zv_case "$set:auto:$form" "$form" auto "$to"; fi
    done
  done

  # Does -f auto give the bytes of the fixed type? (It converts what it detects.)
  declare -A auto_same
  auto_fixed() {  # SET FORM FROM TO
    local file=${text[$1:$2]}
    auto_same[$1:$2]=$(same <("$zv" -f auto -t "$4" "$file") <("$zv" -f "$3" -t "$4" "$file"))
  }
  for set in $goal_sets; do
    for entry in $auto_forms; do
      IFS=: read -r form from to <<< "$entry"
      if [ -s "${text[$set:$form]}" ]; then auto_fixed "$set" "$form" "$from" "$to"; fi
    done
  done

  for set in $goal_sets; do
    for form in dos windows mac utf8 ss-utf8 ss-windows ss-ascii; do
      cat "${text[$set:$form]}" > /dev/null
    done
  done
  # Every case once a round, the rounds in turn forwards and backwards; each run's 1-minute
  # load goes into the log beside its times.
  goal_log=$work/goals-runs.log
  : > "$goal_log"
  goal_load_before=$(cut -d' ' -f1-3 /proc/loadavg)
  for ((round = 0; round < runs; round++)); do
    order=("${goal_keys[@]}")
    if ((round % 2)); then
      order=()
      for ((k = ${#goal_keys[@]} - 1; k >= 0; k--)); do order+=("${goal_keys[k]}"); done
    fi
    for key in "${order[@]}"; do
      load=$(cut -d' ' -f1 /proc/loadavg)
      line=$(eval "${pin[*]} $(printf '%q' "$measure") -o /dev/null ${goal_cmd[$key]}" \
               2>&1 > /dev/null | tail -1)
      read -r wall mem status cpu _ <<< "$line"
      if [ "$status" != 0 ]; then
        echo "compare.sh: $key failed: $line" >&2
        exit 1
      fi
      goal_wall[$key]+="$wall "
      goal_cpu[$key]+="$cpu "
      goal_mem[$key]+="$mem "
      goal_load[$key]+="$load "
      echo "$round $key wall $wall cpu $cpu KiB $mem load $load" >> "$goal_log"
    done
  done
  goal_load_after=$(cut -d' ' -f1-3 /proc/loadavg)
fi

if commit=$(git -C "$root" rev-parse --short HEAD 2>/dev/null); then
  if ! git -C "$root" diff --quiet HEAD -- engine cli platform 2>/dev/null; then
    commit="$commit + uncommitted changes in engine/, cli/ or platform/"
  fi
else
  commit="unknown ($root is not a git checkout)"
fi
echo "zarvendi-convert compared with tr, iconv and sed"
echo "  commit $commit, Release build in $build"
echo "  $(nproc) cores, $(uname -sr), medians of $runs runs, output to /dev/null"
echo "  load average (1, 5, 15 min) before the runs $load_before," \
     "after $(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo unknown)"
if part classic; then
  echo "  texts: $(stat -c %s "$dos") bytes DOS ($(cat "$work/gentext.log")), $(stat -c %s "$ss") bytes ss"
  echo "  same output for dos -> windows: zarvendi-convert and tr $same_tr, zarvendi-convert and iconv $same_iconv"
fi
if part utf8; then
  echo "  prose: $(stat -c %s "$pdos") bytes DOS 850 ($(cat "$work/gentext-dos.log")),"
  echo "    $(stat -c %s "$putf8") bytes UTF-8 ($(cat "$work/gentext-utf8.log")),"
  echo "    $(stat -c %s "$pss") bytes ss (the UTF-8 prose, the seven letters transliterated)"
  echo "  output as the generator's own form: dos -> utf8 zarvendi-convert $same_p_zv, iconv $same_p_iconv;"
  echo "    utf8 -> windows zarvendi-convert $same_u_zv, -f auto $same_u_auto, iconv $same_u_iconv"
fi
if part pages; then
  echo "  code-page prose: $(stat -c %s "$pdos") bytes each in DOS 850, Windows-1252 and Mac OS Roman"
  echo "    ($(cat "$work/gentext-dos.log")); $others bytes are other characters above 0x7F"
  echo "  ss prose: $(stat -c %s "$pss") bytes ($(cat "$work/gentext-utf8.log"))"
fi
if part classic; then
  echo
  echo "dos -> windows (the DOS text)"
  row cat_dos "cat (reading alone)"
  row tr_dos "tr, the seven bytes"
  row iconv_dos "iconv -f CP437 -t WINDOWS-1252"
  row zv_dos "zarvendi-convert -f dos -t windows FILE"
  row zv_dos_auto "zarvendi-convert -f auto -t windows FILE"
  row zv_dos_pipe "cat | zarvendi-convert -f dos -t windows"
  row zv_dos_auto_pipe "cat | zarvendi-convert -f auto -t windows"
  echo
  echo "ss -> windows (the ss text)"
  row cat_ss "cat (reading alone)"
  row tr_ss "tr, the seven bytes"
  row sed_ss "sed, the seven pairs without rules"
  row zv_ss "zarvendi-convert -f ss -t windows FILE"
  row zv_ss_auto "zarvendi-convert -f auto -t windows FILE"
  row zv_ss_pipe "cat | zarvendi-convert -f ss -t windows"
  row zv_ss_auto_pipe "cat | zarvendi-convert -f auto -t windows"
  echo
  echo "ratios of wall time (goal in brackets), peak memory (goal <= 16 MiB)"
  echo "  dos -> windows: zarvendi-convert / tr    = $(ratio zv_dos tr_dos)  (<= 1.0), $(mib zv_dos) MiB"
  echo "  dos -> windows: zarvendi-convert / iconv = $(ratio zv_dos iconv_dos)"
  echo "  ss -> windows:  zarvendi-convert / tr    = $(ratio zv_ss tr_ss)  (<= 3.0), $(mib zv_ss) MiB"
  echo "  ss -> windows:  zarvendi-convert / sed   = $(ratio zv_ss sed_ss)"
  echo "  -f auto / fixed type, from a file: dos $(ratio zv_dos_auto zv_dos), ss $(ratio zv_ss_auto zv_ss)  (<= 2.0)"
  echo "  from a pipe: dos $(mib zv_dos_pipe) MiB, ss $(mib zv_ss_pipe) MiB;" \
       "-f auto (copied to \$TMPDIR): dos $(mib zv_dos_auto_pipe) MiB, ss $(mib zv_ss_auto_pipe) MiB"
fi

if part utf8; then
  echo
  echo "dos -> utf8 (the DOS prose, code page 850)"
  row cat_pdos "cat (reading alone)"
  row tr_pdos "tr, the seven bytes"
  row iconv_pdos "iconv -f CP850 -t UTF-8"
  row zv_pdos "zarvendi-convert -f dos -t utf8 FILE"
  row zv_pdos_pipe "cat | zarvendi-convert -f dos -t utf8"
  echo
  echo "utf8 -> windows (the UTF-8 prose)"
  row cat_putf8 "cat (reading alone)"
  row tr_putf8 "tr, the seven DOS bytes"
  row iconv_putf8 "iconv -f UTF-8 -t WINDOWS-1252"
  row zv_putf8 "zarvendi-convert -f utf8 -t windows FILE"
  row zv_putf8_auto "zarvendi-convert -f auto -t windows FILE"
  row zv_putf8_pipe "cat | zarvendi-convert -f utf8 -t windows"
  row zv_putf8_auto_pipe "cat | zarvendi-convert -f auto -t windows"
  echo
  echo "ss -> utf8 and ss -> windows (the ss prose)"
  row cat_pss "cat (reading alone)"
  row zv_pss_utf8 "zarvendi-convert -f ss -t utf8 FILE"
  row zv_pss_win "zarvendi-convert -f ss -t windows FILE"
  row zv_pss_utf8_pipe "cat | zarvendi-convert -f ss -t utf8"
  row zv_pss_win_pipe "cat | zarvendi-convert -f ss -t windows"
  echo
  most=0
  for key in zv_pdos zv_pdos_pipe zv_putf8 zv_putf8_auto zv_putf8_pipe zv_putf8_auto_pipe \
             zv_pss_utf8 zv_pss_win zv_pss_utf8_pipe zv_pss_win_pipe; do
    most=$(awk -v a="$most" -v b="${mem_of[$key]}" 'BEGIN { print (b > a) ? b : a }')
  done
  echo "ratios of wall time (goal in brackets), peak memory (goal <= 16 MiB)"
  echo "  dos -> utf8:     zarvendi-convert / tr    = $(ratio zv_pdos tr_pdos)  (<= 1.5), $(mib zv_pdos) MiB"
  echo "  dos -> utf8:     zarvendi-convert / iconv = $(ratio zv_pdos iconv_pdos)"
  echo "  utf8 -> windows: zarvendi-convert / tr    = $(ratio zv_putf8 tr_putf8)  (<= 1.5), $(mib zv_putf8) MiB"
  echo "  utf8 -> windows: zarvendi-convert / iconv = $(ratio zv_putf8 iconv_putf8)"
  echo "  ss -> utf8 / ss -> windows, the same text = $(ratio zv_pss_utf8 zv_pss_win)  (<= 1.15)," \
       "$(mib zv_pss_utf8) MiB"
  echo "  -f auto / -f utf8 -> windows, from a file = $(ratio zv_putf8_auto zv_putf8)"
  echo "  from a pipe: dos -> utf8 $(mib zv_pdos_pipe) MiB, utf8 -> windows $(mib zv_putf8_pipe) MiB," \
       "ss -> utf8 $(mib zv_pss_utf8_pipe) MiB; -f auto (copied to \$TMPDIR) $(mib zv_putf8_auto_pipe) MiB"
  echo "  peak memory, the most of any zarvendi-convert row above: $(awk -v k="$most" 'BEGIN { printf "%.1f", k / 1024 }') MiB  (<= 16)"
fi

if part pages; then
  # page_row LABEL KEY CAT GOAL CHECK
  page_row() {
    printf '  %-15s %7.3f %7.3f %6s %9.3f %6s %7s  %-7s %s\n' "$1" "${time_of[cat_page_$3]}" \
      "${time_of[tr_$2]}" "$(mib "tr_$2")" "${time_of[zv_$2]}" "$(mib "zv_$2")" \
      "$(ratio "zv_$2" "tr_$2")" "$4" "$5"
  }
  echo
  echo "code page -> code page (the code-page prose) and ss -> windows (the ss prose)"
  echo "  tr maps the seven letters' bytes of the source to those of the target (the DOS ones to"
  echo "  the Windows ones on the ss prose); zarvendi-convert -f SRC -t DST FILE; seconds, MiB;"
  echo "  zv / tr is the ratio of wall times, the goal beside it; output checked against tr and"
  echo "  the generator's form of the target"
  printf '  %-15s %7s %7s %6s %9s %6s %7s  %-7s %s\n' "" cat tr "" zarvendi "" "zv / tr" goal output
  printf '  %-15s %7s %7s %6s %9s %6s %7s  %-7s %s\n' "" s s MiB s MiB "" "" ""
  for pair in $page_pairs; do
    page_row "${pair%:*} -> ${pair#*:}" "$pair" "${pair%:*}" "<= 0.8" "${page_check[$pair]}"
  done
  page_row "ss -> windows" ss:windows ss "<= 1.6" "not checked: the rules decide (bench/accuracy.sh)"
fi

if part goals; then
  # Median and least of a list of numbers.
  stat_of() {
    if [ "$2" = min ]; then
      tr ' ' '\n' <<< "$1" | grep . | sort -g | head -1
    else
      tr ' ' '\n' <<< "$1" | grep . | median
    fi
  }
  declare -A gw gwm gc gcm
  for key in "${goal_keys[@]}"; do
    gw[$key]=$(stat_of "${goal_wall[$key]}" med)
    gwm[$key]=$(stat_of "${goal_wall[$key]}" min)
    gc[$key]=$(stat_of "${goal_cpu[$key]}" med)
    gcm[$key]=$(stat_of "${goal_cpu[$key]}" min)
  done
  loads() {  # the least and the highest 1-minute load of the runs of the keys given
    local all=""
    for key in "$@"; do all+="${goal_load[$key]}"; done
    tr ' ' '\n' <<< "$all" | grep . | sort -g |
      awk 'NR == 1 { lo = $1 } { hi = $1 } END { print lo "-" hi }'
  }
  echo
  echo "speed goals on generated prose (gen) and real German prose (real)"
  echo "  gen: the prose above; ss-windows is its ss form in Windows-1252," \
       "ss-ascii its pure-ASCII lines"
  if [[ $goal_sets == *real* ]]; then
    echo "  real: $(cat "$work/realprose.log")"
  else
    echo "  real: $real_note"
  fi
  echo "  every case once a round, $runs rounds, in turn forwards and backwards;" \
       "${pin[*]:-not pinned}; output to /dev/null"
  echo "  load average (1, 5, 15 min) before $goal_load_before, after $goal_load_after;" \
       "load = 1-minute load when the runs began, least-highest"
  [ -n "${WORK:-}" ] && echo "  every run: $goal_log"
  printf '  %-40s %8s %8s %8s %8s %6s  %s\n' "case (seconds, CPU = user + system)" \
    wall "" CPU "" "" "" "" median least median least MiB load
  for key in "${goal_keys[@]}"; do
    mem=$(awk -v k="$(stat_of "${goal_mem[$key]}" med)" 'BEGIN { printf "%.1f", k / 1024 }')
    printf '  %-40s %8.3f %8.3f %8.3f %8.3f %6s  %s\n' "${key%%:*} ${goal_label[$key]}" \
      "${gw[$key]}" "${gwm[$key]}" "${gc[$key]}" "${gcm[$key]}" "$mem" "$(loads "$key")"
  done
  # goal_row LABEL A B GOAL NOTE: the ratios A / B of the medians and of the least times.
  goal_row() {
    local a=$2 b=$3
    [ -n "${gw[$a]:-}" ] && [ -n "${gw[$b]:-}" ] || return 0
    printf '  %-47s %7s %7s %7s %7s  %-7s %-10s %s\n' "$1" \
      "$(awk -v a="${gw[$a]}" -v b="${gw[$b]}" 'BEGIN { printf "%.2f", a / b }')" \
      "$(awk -v a="${gwm[$a]}" -v b="${gwm[$b]}" 'BEGIN { printf "%.2f", a / b }')" \
      "$(awk -v a="${gc[$a]}" -v b="${gc[$b]}" 'BEGIN { printf "%.2f", a / b }')" \
      "$(awk -v a="${gcm[$a]}" -v b="${gcm[$b]}" 'BEGIN { printf "%.2f", a / b }')" \
      "$4" "$(loads "$a" "$b")" "${5:-}"
  }
  echo
  echo "ratios A / B of the medians and of the least times, wall and CPU"
  printf '  %-47s %7s %7s %7s %7s  %-7s %-10s %s\n' "" wall "" CPU "" "" "" ""
  printf '  %-47s %7s %7s %7s %7s  %-7s %-10s %s\n' "" median least median least goal load ""
  for set in $goal_sets; do
    goal_row "$set ss -> utf8 (UTF-8) / ss -> windows (1252)" "$set:ss:utf8" "$set:ss:windows" \
      "<= 1.15"
    goal_row "$set   the same on the ss-ascii lines" "$set:ascii:utf8" "$set:ascii:windows" \
      "<= 1.15"
    for pair in $page_pairs; do
      goal_row "$set ${pair%:*} -> ${pair#*:} / tr" "$set:$pair" "$set:tr:$pair" "<= 0.5"
    done
    goal_row "$set ss -> windows (1252) / tr" "$set:ss:windows" "$set:tr:ss" ""
    goal_row "$set utf8 -> windows / tr" "$set:utf8:windows" "$set:tr:utf8" ""
    for entry in $auto_forms; do
      IFS=: read -r form from to <<< "$entry"
      fixed=$set:$from:$to
      [ "$form" = ss-ascii ] && fixed=$set:ascii:windows
      goal_row "$set -f auto / -f $from, $form -> $to" "$set:auto:$form" "$fixed" "" \
        "output ${auto_same[$set:$form]:-}"
    done
  done
fi
