#!/usr/bin/env bash
# Builds Zarvendi (installing what is missing) and starts it with the given arguments.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
zv_install_packages
zv_build "$ZV_ROOT/build"
exec "$ZV_ROOT/build/bin/zarvendi" "$@"
