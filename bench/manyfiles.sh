#!/usr/bin/env bash
# Times zarvendi-convert -r -i over many small files, once per way of flushing them to the
# disk: --sync (each file), the default (replacements in groups), --no-sync (none). Run it in
# a folder on a real disk: tmpfs and the like have no flush to pay for.
#
#   bench/manyfiles.sh ZARVENDI_CONVERT DIR [COUNT] [RUNS] [WAYS...]
#
# Makes COUNT (default 5000) files of about 470 bytes of "ss" text in 50 folders under
# DIR/tree, and for each run and way a copy of it, flushed before the clock starts. WAYS are
# option words, "default" for none (default: --sync default --no-sync); the ways take turns
# within each run. Prints each time and the median of each way in seconds. Not part of the
# tests.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 ZARVENDI_CONVERT DIR [COUNT] [RUNS] [WAYS...]" >&2
  exit 2
fi
zv=$1
dir=$2
count=${3:-5000}
runs=${4:-3}
shift $(($# < 4 ? $# : 4))
ways=("$@")
[ ${#ways[@]} -gt 0 ] || ways=(--sync default --no-sync)

mkdir -p "$dir"
rm -rf "$dir/tree" "$dir/run"
python3 - "$dir/tree" "$count" <<'PY'
import os, sys
base, count = sys.argv[1], int(sys.argv[2])
text = ("Sehr geehrter Herr Mueller, die Gruesse aus der Strasse sind herzlich. "
        "Aerger gibt es nicht.\n") * 5
for i in range(count):
    folder = os.path.join(base, "d%02d" % (i % 50))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "f%05d.txt" % i), "w") as f:
        f.write(text)
PY

declare -A times
for ((run = 1; run <= runs; run++)); do
  for way in "${ways[@]}"; do
    rm -rf "$dir/run"
    cp -a "$dir/tree" "$dir/run"
    sync
    opts=()
    [ "$way" = default ] || opts=("$way")
    start=$(date +%s.%N)
    "$zv" -q -f ss -t utf8 -r -i "${opts[@]}" "$dir/run"
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc)
    times[$way]+="$t "
    printf 'run %d %-10s %.3f s\n' "$run" "$way" "$t"
  done
done
rm -rf "$dir/run"
for way in "${ways[@]}"; do
  median=$(tr ' ' '\n' <<< "${times[$way]}" | grep . | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  printf 'median %-10s %.3f s\n' "$way" "$median"
done
