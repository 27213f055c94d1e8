#!/usr/bin/env bash
# The tests of code that several threads share, under ThreadSanitizer: the
# trace log, the key store, the background worker and the worker pool in one
# process (each test leaves the process as it found it for the next), a site
# run on several picture workers with stamps, and the FTP engine's worker
# threads, stops, cancellations and sockets one test per process. The tree
# builds only these (tests/CMakeLists.txt).
# Called as: bash 20-tsan.sh <repo-top> <jobs>
set -euo pipefail
top=$1
jobs=${2:-$(nproc)}
build=$top/build-tsan

cmake -S "$top" -B "$build" -G Ninja -DORV_TSAN=ON -DORV_APP=OFF -DORV_BENCH=OFF -DORV_UNITY=ON >/dev/null
cmake --build "$build" -j "$jobs" --target test_tsan

# libvips and GLib are not instrumented: what their threads do, and the
# locks they take, ThreadSanitizer does not see. The suppressions name their
# functions only, never ours.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$top/tools/tsan.supp"
echo "-- shared state in one process"
"$build/tests/test_tsan" --gtest_filter='TraceLogTest.*:RegKeyTest.*:BackgroundWorkerTest.*:WorkerPool.*' \
  --gtest_brief=1
echo "-- a site made on several picture workers, with stamps"
"$build/tests/test_tsan" --gtest_filter='SiteGenerationTest.ManyWorkersMakeTheSameWatermarkedSiteEveryTime' \
  --gtest_brief=1
echo "-- the FTP engine"
(cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 600 \
  -E '^(TraceLogTest|RegKeyTest|BackgroundWorkerTest|WorkerPool|SiteGenerationTest|SharedProjectTest)\.')
