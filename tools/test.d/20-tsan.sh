#!/usr/bin/env bash
# Runs the tests of code that several threads share under ThreadSanitizer.
# Each entry: a test program and a gtest filter; add yours to the list.
# Called as: bash 20-tsan.sh <repo-top> <jobs>
set -euo pipefail
top=$1
jobs=${2:-$(nproc)}
build=$top/build-tsan

suites=(
  "test_core:TraceLogTest.*"
  "test_platform:RegKeyTest.*"
  "test_views:BackgroundWorkerTest.*"
)

targets=()
for entry in "${suites[@]}"; do targets+=("${entry%%:*}"); done
cmake -S "$top" -B "$build" -G Ninja -DORV_TSAN=ON -DORV_APP=OFF -DORV_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

for entry in "${suites[@]}"; do
  program=${entry%%:*}
  filter=${entry#*:}
  echo "-- $program $filter"
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "$build/tests/$program" --gtest_filter="$filter" --gtest_brief=1
done
