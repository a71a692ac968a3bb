#!/bin/bash
# Installs the build into a temporary prefix (with --prefix, then with DESTDIR) and checks
# what lands there: the programs run, the man pages render, and a C program builds against
# libzarvendi through pkg-config and converts with it.
#   install_test.sh BUILD_DIR BINDIR LIBDIR INCLUDEDIR MANDIR DATADIR GUI(ON/OFF) SANITIZE(ON/OFF)
set -u
build=$1 bindir=$2 libdir=$3 includedir=$4 mandir=$5 datadir=$6 gui=$7 sanitize=$8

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

check_file "$prefix/$bindir/zarvendi-convert"
check_file "$prefix/$includedir/zarvendi.h"
check_file "$prefix/$libdir/libzarvendi.so"
check_file "$prefix/$libdir/pkgconfig/zarvendi.pc"
check_file "$prefix/$mandir/man1/zarvendi-convert.1"
if [ "$gui" = ON ]; then
  check_file "$prefix/$bindir/zarvendi"
  check_file "$prefix/$bindir/Lizenz.txt"   # the About box reads it from the program's folder
  check_file "$prefix/$mandir/man1/zarvendi.1"
  check_file "$prefix/$datadir/applications/zarvendi.desktop"
  check_file "$prefix/$datadir/icons/hicolor/48x48/apps/zarvendi.png"
  grep -q '^Exec=zarvendi$' "$prefix/$datadir/applications/zarvendi.desktop" ||
    fail "desktop entry does not start zarvendi"
fi

# The installed filter runs on its own.
got=$(printf 'Gr\201\341e' | "$prefix/$bindir/zarvendi-convert" -f dos -t windows | od -An -tx1 | tr -d ' \n')
[ "$got" = "4772fcdf65" ] || fail "installed zarvendi-convert gave '$got'"

# The man pages render without warnings.
if command -v groff > /dev/null; then
  for page in "$prefix/$mandir"/man1/*.1; do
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
fi

# DESTDIR: the files go below it, while zarvendi.pc names the final prefix.
if ! DESTDIR="$work/stage" cmake --install "$build" --prefix /opt/zv > "$work/install2.log" 2>&1; then
  cat "$work/install2.log"
  fail "cmake --install with DESTDIR"
else
  check_file "$work/stage/opt/zv/$bindir/zarvendi-convert"
  grep -qx 'prefix=/opt/zv' "$work/stage/opt/zv/$libdir/pkgconfig/zarvendi.pc" ||
    fail "zarvendi.pc under DESTDIR: $(head -1 "$work/stage/opt/zv/$libdir/pkgconfig/zarvendi.pc")"
fi

[ "$failures" -eq 0 ] && echo "installation complete in $prefix"
exit $((failures > 0))
