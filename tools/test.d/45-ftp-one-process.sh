#!/usr/bin/env bash
# The FTP engine's tests once more, all in one process: a test that changes
# what the whole process shares (the trace switch, the time-outs) must leave
# it as it found it for the tests after it.
#   bash tools/test.d/45-ftp-one-process.sh <repo-top> <jobs>
set -euo pipefail
top=$1
"$top/build/tests/test_ftpengine" --gtest_brief=1
