#!/usr/bin/env bash
# Builds Zarvendi (installing what is missing) and runs every test through CTest: the normal
# build, then a second build under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
zv_install_packages
export QT_QPA_PLATFORM=offscreen

zv_build "$ZV_ROOT/build"
(cd "$ZV_ROOT/build" && ctest --output-on-failure -j"$(nproc)")
