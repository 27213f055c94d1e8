# Sourced by tools/setup.sh and the steps in tools/test.d: the CMake options
# of the test command's build trees.
#
# build/: the program and its tests as the developer runs them; several
# sources compile as one (ORV_UNITY), which roughly halves a full build.
orv_normal_tree=(-DORV_UNITY=ON)
# build-asan/: every test, the window tests too, under AddressSanitizer and
# UndefinedBehaviorSanitizer, compiled by clang so that the same tree also
# builds the libFuzzer targets (the model carries the fuzzer's coverage).
# -O1 is the level the sanitizers are meant for; line tables (-g1) are all
# their reports need.
orv_sanitizer_tree=(
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
  -DORV_SANITIZE=ON -DORV_FUZZ=ON -DORV_BENCH=OFF -DORV_UNITY=ON
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
)
