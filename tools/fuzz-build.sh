# Sourced by the fuzz steps in tools/test.d after they set top and jobs:
#   fuzz_build <target>   builds the libFuzzer target in $build, the
#                         sanitizer tree of the test command (clang, with
#                         AddressSanitizer, UndefinedBehaviorSanitizer and
#                         the fuzzer's coverage), and makes $work, a scratch
#                         folder removed on exit, with empty corpus/ and
#                         seed/ folders; new inputs go to the corpus,
#                         crashes to $build/artifacts/.
source "$top/tools/trees.sh"
build=$top/build-asan

fuzz_build() {
  if [ ! -f "$build/CMakeCache.txt" ]; then
    # Run on its own (not from the test command): make the tree as it does.
    cmake -S "$top" -B "$build" -G Ninja "${orv_sanitizer_tree[@]}" >/dev/null
  fi
  cmake --build "$build" -j "$jobs" --target "$1"
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir "$work/corpus" "$work/seed" && mkdir -p "$build/artifacts"
}
