#!/usr/bin/env bash
# Installs what is missing (Debian packages), builds, and then either starts
# the program ("run") or runs every test ("test").
#   bash tools/setup.sh run
#   bash tools/setup.sh test
set -euo pipefail
mode=${1:-run}
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
export LC_ALL=C.UTF-8

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libpugixml-dev libsodium-dev libvips-dev libvips-tools libglib2.0-dev nlohmann-json3-dev
  libwxgtk3.2-dev libwxgtk-webview3.2-dev
  python3 python3-pyftpdlib libxml2-utils xvfb xauth locales
  libicu-dev adwaita-icon-theme
)

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

jobs=$(nproc)

build() { # build <folder> [cmake options...]
  local dir=$1; shift
  cmake -S "$top" -B "$top/$dir" -G Ninja "$@" >/dev/null
  cmake --build "$top/$dir" -j "$jobs"
}

run_tests() { # run_tests <folder> [ctest options...]
  local dir=$1; shift
  (cd "$top/$dir" && ctest --output-on-failure -j "$jobs" --timeout 600 "$@")
}

install_missing

# The date tests also run under a German locale; generate it once.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  gen_sudo=""
  [ "$(id -u)" -ne 0 ] && gen_sudo=sudo
  $gen_sudo sed -i 's/^# *\(de_DE\.UTF-8 UTF-8\)/\1/' /etc/locale.gen && $gen_sudo locale-gen >/dev/null || true
fi

case "$mode" in
  run)
    build build
    exec "$top/build/app/orvelstrand" "${@:2}"
    ;;
  test)
    build build
    # The window tests need a display; one virtual display serves the run.
    xvfb-run -a -s "-screen 0 1600x1000x24" bash -c "cd '$top/build' && ctest --output-on-failure -j $jobs --timeout 600"
    # The same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
    # This is the costliest build of the run (the sanitizers' checks in every
    # test file): -O1 is the level the sanitizers are meant for, and line
    # tables (-g1) are all their reports need; together they take about a
    # third off the compile time without changing what is checked.
    build build-asan -DORV_SANITIZE=ON -DORV_BENCH=OFF -DORV_APP=OFF \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 run_tests build-asan
    # Further checks (thread sanitizer, fuzzers) each live in a script of their own.
    for extra in "$top"/tools/test.d/*.sh; do
      [ -e "$extra" ] || continue
      echo "== $(basename "$extra")"
      bash "$extra" "$top" "$jobs"
    done
    echo "All tests passed."
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
