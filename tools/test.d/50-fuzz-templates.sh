#!/usr/bin/env bash
# Fuzzes the template parser for 60 seconds, seeded with the test fixtures
# and the shipped layouts' pages. Called as: bash 50-fuzz-templates.sh <repo-top> <jobs>
set -euo pipefail
top=$1
jobs=${2:-$(nproc)}
source "$top/tools/fuzz-build.sh"
fuzz_build fuzz_templates

cp "$top"/tests/templates/corpus/* "$work/seed/"
if [ -d "$top/data/Templates" ]; then
  # Pages of different layouts share names: name the copies by content.
  find "$top/data/Templates" -type f -name '*.htm*' -print0 |
    while IFS= read -r -d '' page; do
      cp "$page" "$work/seed/$(sha1sum <"$page" | cut -c1-40)"
    done
fi

# A crash, leak or time-out fails the step and leaves its input in
# build-asan/artifacts/ to replay with build-asan/fuzz_templates <file>.
"$build/fuzz_templates" -max_total_time=60 -max_len=16384 -timeout=10 -rss_limit_mb=2048 \
  -dict="$top/tests/templates/fuzz/template.dict" -artifact_prefix="$build/artifacts/" -print_final_stats=1 "$work/corpus" "$work/seed"
