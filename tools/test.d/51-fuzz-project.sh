#!/usr/bin/env bash
# Fuzzes the project-file reader for 30 seconds, seeded with the project
# file fixtures. Called as: bash 51-fuzz-project.sh <repo-top> <jobs>
set -euo pipefail
top=$1
jobs=${2:-$(nproc)}
source "$top/tools/fuzz-build.sh"
fuzz_build fuzz_project

cp "$top"/tests/gallery/fixtures/*.gallery "$work/seed/"

# The target keeps its settings, caches and temporary files in a folder of
# its own. A crash, leak or time-out fails the step and leaves its input in
# build-asan/artifacts/ to replay with build-asan/fuzz_project <file>.
"$build/fuzz_project" -max_total_time=30 -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
  -dict="$top/tests/gallery/fuzz/project.dict" -artifact_prefix="$build/artifacts/" -print_final_stats=1 \
  "$work/corpus" "$work/seed"
