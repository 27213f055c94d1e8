#!/usr/bin/env bash
# The FTP engine's tests under ThreadSanitizer: its worker threads, stops,
# cancellations and sockets.
#   bash tools/test.d/40-tsan-ftp.sh <repo-top> <jobs>
set -euo pipefail
top=$1
jobs=${2:-$(nproc)}
build="$top/build-tsan"
cmake -S "$top" -B "$build" -G Ninja -DORV_TSAN=ON -DORV_BENCH=OFF -DORV_APP=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target test_ftpengine
# Only test_ftpengine's suites run here: other programs in this folder may
# have been built by other steps, and libvips' own threads are not
# instrumented, which ThreadSanitizer reports as races.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
suites=$("$build/tests/test_ftpengine" --gtest_list_tests | grep -v '^ ' | sed 's/\.$//' | paste -sd'|')
(cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 600 -R "^(${suites})\\." -E '_NOT_BUILT$')
