#!/usr/bin/env bash
# Checks the layout of the C and C++ sources, builds Zarvendi (installing what is missing) and
# runs every test through CTest: the normal build, then a second build under AddressSanitizer
# and UndefinedBehaviorSanitizer; then runs each fuzz target for a bounded time. Every build
# treats compiler warnings as errors (ZARVENDI_WERROR).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
# clang with its runtime libraries (libFuzzer, the sanitizers) for the fuzz targets.
zv_install_packages clang libclang-rt-dev clang-format
export QT_QPA_PLATFORM=offscreen

# The layout of every tracked C and C++ source against .clang-format, first: it takes seconds.
echo "Checking the layout of the sources (clang-format)"
(cd "$ZV_ROOT" && git ls-files -z '*.c' '*.h' '*.cpp' | xargs -0 clang-format --dry-run --Werror)

zv_build "$ZV_ROOT/build" -DZARVENDI_WERROR=ON
(cd "$ZV_ROOT/build" && ctest --output-on-failure -j"$(nproc)")

# The engine's own suites once more on every way through a text: the per-step driver and the
# bulk runs with the portable, the SSE2 and (where the processor has it) the AVX2 scans.
zv_engine_suites() {
  local dir="$1" path
  for path in step portable sse2 avx2; do
    echo "Engine suites on the $path path ($dir)"
    for suite in engine_tests restore_tests capi_stream_tests; do
      [ -x "$dir/tests/$suite" ] || continue
      ZARVENDI_ENGINE_PATH=$path "$dir/tests/$suite" --gtest_brief=1
    done
  done
}
zv_engine_suites "$ZV_ROOT/build"

# The engine and its tests built for a processor without SSE2 (the portable scans compiled as
# the only ones), under ThreadSanitizer for the threads of the statistics pass and of the look
# at the encoding in parts, and of the paused runs.
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1}"
cmake -S "$ZV_ROOT" -B "$ZV_ROOT/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARVENDI_GUI=OFF \
  -DZARVENDI_BENCH=OFF -DZARVENDI_WERROR=ON "-DCMAKE_CXX_FLAGS=-U__SSE2__ -fsanitize=thread" \
  "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread" >/dev/null
cmake --build "$ZV_ROOT/build-tsan" -j"$(nproc)" --target engine_tests restore_tests
# The differential test too: code that only a processor without SSE2 compiles (the verdict
# tables' plain loops) is checked against the per-step driver only here.
"$ZV_ROOT/build-tsan/tests/engine_tests" --gtest_brief=1
"$ZV_ROOT/build-tsan/tests/restore_tests" --gtest_brief=1

# Second build under AddressSanitizer and UndefinedBehaviorSanitizer: the whole suite again,
# so that no rule or driver step reads or writes outside its queues and buffers. Any report
# ends the test that raised it. The options are exported before the build because
# gtest_discover_tests already runs the instrumented test programs while building.
# strict_string_checks stays off: the X11 keyboard library that Qt's xcb platform loads
# passes unterminated buffers to strndup, which is allowed and which that check reports.
export ASAN_OPTIONS="${ASAN_OPTIONS:-halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
zv_build "$ZV_ROOT/build-asan" -DZARVENDI_SANITIZE=ON -DZARVENDI_WERROR=ON
(cd "$ZV_ROOT/build-asan" && ctest --output-on-failure -j"$(nproc)")

# The fuzz targets, built with clang, each run for FUZZ_SECONDS (60 by default) from its seeds
# (the control-file reader's valid and broken files) or from nothing. A crash, a sanitizer
# report, a broken check or an input that runs longer than 10 s ends the run with a failure;
# the input that did it is left in build-fuzz/findings/.
FUZZ_SECONDS="${FUZZ_SECONDS:-60}"
fuzz="$ZV_ROOT/build-fuzz"
CC=clang CXX=clang++ cmake -S "$ZV_ROOT" -B "$fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZARVENDI_FUZZ=ON -DZARVENDI_GUI=OFF -DZARVENDI_BENCH=OFF -DZARVENDI_WERROR=ON >/dev/null
cmake --build "$fuzz" -j"$(nproc)" \
  --target fuzz_controlfile make_controlfile_corpus fuzz_convert fuzz_library_convert
rm -rf "$fuzz/corpus" "$fuzz/findings"
mkdir -p "$fuzz/corpus/controlfile" "$fuzz/corpus/convert" "$fuzz/corpus/library_convert" \
  "$fuzz/findings"
"$fuzz/bin/make_controlfile_corpus" "$fuzz/corpus/controlfile"
zv_fuzz() {
  local target="$1" corpus="$2"
  shift 2
  echo "Fuzzing $target for $FUZZ_SECONDS s"
  "$fuzz/bin/$target" -max_total_time="$FUZZ_SECONDS" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$fuzz/findings/$target-" "$@" "$fuzz/corpus/$corpus"
}
zv_fuzz fuzz_controlfile controlfile
zv_fuzz fuzz_convert convert -max_len=4096
zv_fuzz fuzz_library_convert library_convert -max_len=4096
