#!/usr/bin/env bash
# The gallery tests once more, all in one process: the trace tests switch the
# process-wide trace on and off, and ctest alone (one process per test) would
# not see a test that leaves it switched for the tests after it.
#   bash tools/test.d/46-gallery-one-process.sh <repo-top> <jobs>
set -euo pipefail
top=$1
"$top/build/tests/test_gallery" --gtest_brief=1 2>/dev/null
