#!/usr/bin/env bash
# Builds Zarvendi (installing what is missing) and runs every test through CTest: the normal
# build, then a second build under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
zv_install_packages
export QT_QPA_PLATFORM=offscreen

zv_build "$ZV_ROOT/build"
(cd "$ZV_ROOT/build" && ctest --output-on-failure -j"$(nproc)")

# Second build under AddressSanitizer and UndefinedBehaviorSanitizer: the whole suite again,
# so that no rule or driver step reads or writes outside its queues and buffers. Any report
# ends the test that raised it. The options are exported before the build because
# gtest_discover_tests already runs the instrumented test programs while building.
# strict_string_checks stays off: the X11 keyboard library that Qt's xcb platform loads
# passes unterminated buffers to strndup, which is allowed and which that check reports.
export ASAN_OPTIONS="${ASAN_OPTIONS:-halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
zv_build "$ZV_ROOT/build-asan" -DZARVENDI_SANITIZE=ON
(cd "$ZV_ROOT/build-asan" && ctest --output-on-failure -j"$(nproc)")
