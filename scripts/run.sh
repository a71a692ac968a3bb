#!/usr/bin/env bash
# Builds the program zarvendi (installing what is missing) and starts it with the given
# arguments. Only zarvendi and what it links are built, not the tests.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
zv_install_packages
cmake -S "$ZV_ROOT" -B "$ZV_ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$ZV_ROOT/build" -j"$(nproc)" --target zarvendi
exec "$ZV_ROOT/build/bin/zarvendi" "$@"
