#!/usr/bin/env bash
# The tests of code that several threads share, under ThreadSanitizer: the
# trace log, the key store and the background worker in one process (each
# test leaves the process as it found it for the next), and the FTP engine's
# worker threads, stops, cancellations and sockets one test per process.
# The tree builds only these (tests/CMakeLists.txt).
# Called as: bash 20-tsan.sh <repo-top> <jobs>
set -euo pipefail
top=$1
jobs=${2:-$(nproc)}
build=$top/build-tsan

cmake -S "$top" -B "$build" -G Ninja -DORV_TSAN=ON -DORV_APP=OFF -DORV_BENCH=OFF -DORV_UNITY=ON >/dev/null
cmake --build "$build" -j "$jobs" --target test_tsan

# libvips' own threads are not instrumented, which ThreadSanitizer reports
# as races: none of these tests makes pictures.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
echo "-- shared state in one process"
"$build/tests/test_tsan" --gtest_filter='TraceLogTest.*:RegKeyTest.*:BackgroundWorkerTest.*' --gtest_brief=1
echo "-- the FTP engine"
(cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 600 -E '^(TraceLogTest|RegKeyTest|BackgroundWorkerTest)\.')
