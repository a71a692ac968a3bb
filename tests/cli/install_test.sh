#!/bin/bash
# Installs the build into a temporary prefix (with --prefix, then with DESTDIR) and checks
# what lands there: nothing but the programs in BINDIR, the licence in DOCDIR, the bash
# completions, the man pages (they render; the examples of zarvendi(3) build and run), and a C
# program builds against libzarvendi through pkg-config and converts with it.
#   install_test.sh BUILD_DIR BINDIR LIBDIR INCLUDEDIR MANDIR DATADIR GUI(ON/OFF) SANITIZE(ON/OFF)
#                   DOCDIR COMPLETIONDIR
# The folders are relative to the prefix.
set -u
build=$1 bindir=$2 libdir=$3 includedir=$4 mandir=$5 datadir=$6 gui=$7 sanitize=$8
docdir=$9 completiondir=${10}

work=$(mktemp -d "${TMPDIR:-/tmp}/zarvendi-install-XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check_file() { [ -f "$1" ] || fail "missing $1"; }

prefix=$work/prefix
if ! cmake --install "$build" --prefix "$prefix" > "$work/install.log" 2>&1; then
  cat "$work/install.log"
  echo "FAIL: cmake --install"
  exit 1
fi

programs=(zarvendi-convert)
[ "$gui" = ON ] && programs+=(zarvendi)

# check_tree ROOT: the files that every installation puts below ROOT (the prefix).
check_tree() {
  local root=$1 p
  # BINDIR holds the programs and nothing else.
  local want got
  want=$(printf '%s\n' "${programs[@]}" | LC_ALL=C sort | paste -sd ' ')
  got=$(ls -A "$root/$bindir" 2> /dev/null | LC_ALL=C sort | paste -sd ' ')
  [ "$got" = "$want" ] || fail "$root/$bindir holds '$got', not '$want'"
  for p in "${programs[@]}"; do
    [ -x "$root/$bindir/$p" ] || fail "$root/$bindir/$p is not a program"
    # Each program's completion, found by its name, registers itself with bash.
    check_file "$root/$completiondir/$p"
    [ -f "$root/$completiondir/$p" ] &&
      ! bash --norc -c "source '$root/$completiondir/$p' && complete -p '$p'" > /dev/null 2>&1 &&
      fail "$root/$completiondir/$p does not register a completion for $p"
  done
  check_file "$root/$docdir/Lizenz.txt"   # the About box of an installed zarvendi reads it here
  check_file "$root/$mandir/man3/zarvendi.3"
}

check_tree "$prefix"
check_file "$prefix/$includedir/zarvendi.h"
check_file "$prefix/$libdir/libzarvendi.so"
check_file "$prefix/$libdir/pkgconfig/zarvendi.pc"
check_file "$prefix/$mandir/man1/zarvendi-convert.1"
cmp -s "$prefix/$docdir/Lizenz.txt" "$(dirname "$0")/../../Lizenz.txt" || fail "Lizenz.txt differs"
if [ "$gui" = ON ]; then
  check_file "$prefix/$mandir/man1/zarvendi.1"
  check_file "$prefix/$datadir/applications/zarvendi.desktop"
  check_file "$prefix/$datadir/icons/hicolor/48x48/apps/zarvendi.png"
  grep -q '^Exec=zarvendi --open %F$' "$prefix/$datadir/applications/zarvendi.desktop" ||
    fail "desktop entry does not start zarvendi"
fi

# The About box finds the licence in the documentation folder of the installed tree: the
# About box test program, put where the installed zarvendi lies, reads it from there.
if [ "$gui" = ON ]; then
  if [ -x "$build/tests/AboutDlgTest" ]; then
    cp "$build/tests/AboutDlgTest" "$work/prefix/$bindir/"
    QT_QPA_PLATFORM=offscreen "$work/prefix/$bindir/AboutDlgTest" boxShowsVersionLinksAndLicence \
      > "$work/about.log" 2>&1 || { cat "$work/about.log"; fail "About box without Lizenz.txt"; }
    rm "$work/prefix/$bindir/AboutDlgTest"
  else
    echo "tests/AboutDlgTest not built: About box not checked"
  fi
fi

# The installed filter runs on its own.
got=$(printf 'Gr\201\341e' | "$prefix/$bindir/zarvendi-convert" -f dos -t windows | od -An -tx1 | tr -d ' \n')
[ "$got" = "4772fcdf65" ] || fail "installed zarvendi-convert gave '$got'"

# The man pages render without warnings.
if command -v groff > /dev/null; then
  for page in "$prefix/$mandir"/man1/*.1 "$prefix/$mandir"/man3/*.3; do
    warnings=$(groff -t -man -Tutf8 -ww -z "$page" 2>&1)
    [ -z "$warnings" ] || fail "$page: $warnings"
  done
fi

# pkg-config names this prefix, and a C program builds and runs against the library.
if ! command -v pkg-config > /dev/null; then
  echo "pkg-config not installed: library check skipped"
else
  export PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig"
  [ "$(pkg-config --variable=prefix zarvendi)" = "$prefix" ] ||
    fail "zarvendi.pc prefix is '$(pkg-config --variable=prefix zarvendi)'"
  cat > "$work/use.c" <<'C'
#include <stdio.h>
#include <zarvendi.h>

int main(void) {
  char out[16];
  size_t n = 0;
  if (zarvendi_convert("Kapitaen", 8, ZARVENDI_STANDARD_SS, ZARVENDI_DOS, out, sizeof out, &n) != ZARVENDI_OK)
    return 1;
  fwrite(out, 1, n, stdout);
  return 0;
}
C
  extra=()
  [ "$sanitize" = ON ] && extra=(-fsanitize=address,undefined)
  # shellcheck disable=SC2046
  if ! cc -std=c11 -Wall -Werror "${extra[@]}" $(pkg-config --cflags zarvendi) "$work/use.c" \
       -o "$work/use" $(pkg-config --libs zarvendi) 2> "$work/cc.log"; then
    cat "$work/cc.log"
    fail "C program does not build against the installed library"
  else
    got=$(LD_LIBRARY_PATH="$prefix/$libdir" "$work/use" | od -An -tx1 | tr -d ' \n')
    [ "$got" = "4b61706974846e" ] || fail "C program gave '$got'"
  fi

  # The example programs of zarvendi(3), taken from the installed page, build and give what
  # the page says: the first restores a transliteration into UTF-8, the second converts
  # standard input (here DOS) into UTF-8 in pieces.
  awk -v dir="$work" '
    /^\.EX$/ { n++; file = dir "/example" n ".c"; printf "" > file; next }
    /^\.EE$/ { file = ""; next }
    file != "" { gsub(/\\e/, "\\"); gsub(/\\-/, "-"); gsub(/\\&/, ""); print >> file }
  ' "$prefix/$mandir/man3/zarvendi.3"
  examples=()
  for c in "$work"/example*.c; do
    grep -q '^int main' "$c" || continue
    examples+=("${c%.c}")
    # shellcheck disable=SC2046
    if ! cc -std=c11 -Wall -Werror "${extra[@]}" $(pkg-config --cflags zarvendi) "$c" \
         -o "${c%.c}" $(pkg-config --libs zarvendi) 2> "$work/cc.log"; then
      cat "$work/cc.log"
      fail "zarvendi(3): $(basename "$c") does not build"
    fi
  done
  if [ ${#examples[@]} -ne 2 ]; then
    fail "zarvendi(3) holds ${#examples[@]} example programs, not 2"
  else
    got=$(LD_LIBRARY_PATH="$prefix/$libdir" "${examples[0]}")
    [ "$got" = "Grüße aus Köln vom Kapitän" ] || fail "zarvendi(3) example 1 gave '$got'"
    # "Grüße aus Köln" in code page 850, long enough to go in several pieces.
    line=$(printf 'Gr\201\341e aus K\224ln vom Kapit\204n')
    yes "$line" | head -n 30000 > "$work/dos.txt"
    LD_LIBRARY_PATH="$prefix/$libdir" "${examples[1]}" < "$work/dos.txt" > "$work/utf8.txt" ||
      fail "zarvendi(3) example 2 failed"
    "$prefix/$bindir/zarvendi-convert" -f dos -t utf8 "$work/dos.txt" > "$work/want.txt"
    [ -s "$work/want.txt" ] && cmp -s "$work/utf8.txt" "$work/want.txt" ||
      fail "zarvendi(3) example 2 differs from zarvendi-convert -f dos -t utf8"
  fi
fi

# DESTDIR: the files go below it, while zarvendi.pc names the final prefix.
if ! DESTDIR="$work/stage" cmake --install "$build" --prefix /opt/zv > "$work/install2.log" 2>&1; then
  cat "$work/install2.log"
  fail "cmake --install with DESTDIR"
else
  check_tree "$work/stage/opt/zv"
  grep -qx 'prefix=/opt/zv' "$work/stage/opt/zv/$libdir/pkgconfig/zarvendi.pc" ||
    fail "zarvendi.pc under DESTDIR: $(head -1 "$work/stage/opt/zv/$libdir/pkgconfig/zarvendi.pc")"
fi

# The Python package lies where /usr/bin/python3 looks below the prefix, and finds the library
# of its own installation (no ZARVENDI_LIBRARY, no LD_LIBRARY_PATH), under DESTDIR as well.
check_python() {
  local root=$1 init got
  init=$(find "$root" -path '*-packages/zarvendi/__init__.py' | head -n 1)
  if [ -z "$init" ]; then
    fail "$root: no Python package zarvendi"
    return
  fi
  got=$(cd "$work" && env -u ZARVENDI_LIBRARY -u LD_LIBRARY_PATH PYTHONDONTWRITEBYTECODE=1 \
        PYTHONPATH="$(dirname "$(dirname "$init")")" /usr/bin/python3 -c \
        'import zarvendi; print(zarvendi.convert("Kapitaen", "ss", "utf8"), zarvendi.library_path())' 2>&1)
  case "$got" in
    "Kapitän $root/"*) ;;
    *) fail "Python package under $root gave '$got'" ;;
  esac
}
if [ "$sanitize" = ON ] || [ ! -x /usr/bin/python3 ] ||
   grep -qx 'ZARVENDI_PYTHON_INSTALL:BOOL=OFF' "$build/CMakeCache.txt"; then
  echo "Python package check skipped (sanitizer build, no /usr/bin/python3, or not installed)"
else
  check_python "$prefix"
  [ -d "$work/stage/opt/zv" ] && check_python "$work/stage/opt/zv"
fi

[ "$failures" -eq 0 ] && echo "installation complete in $prefix"
exit $((failures > 0))
