# Sourced by the fuzz steps in tools/test.d after they set top and jobs:
#   fuzz_build <target>   builds the libFuzzer target in $build (build-fuzz)
#                         and makes $work, a scratch folder removed on exit,
#                         with empty corpus/ and seed/ folders; new inputs go
#                         to the corpus, crashes to $build/artifacts/.
build=$top/build-fuzz

fuzz_build() {
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DORV_FUZZ=ON \
    -DORV_APP=OFF -DORV_BENCH=OFF >/dev/null
  cmake --build "$build" -j "$jobs" --target "$1"
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir "$work/corpus" "$work/seed" && mkdir -p "$build/artifacts"
}
