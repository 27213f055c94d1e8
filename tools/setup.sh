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
  libpugixml-dev libsodium-dev zlib1g-dev libvips-dev libvips-tools libglib2.0-dev nlohmann-json3-dev
  libwxgtk3.2-dev libwxgtk-webview3.2-dev
  python3 python3-pyftpdlib libxml2-utils xvfb xauth openbox imagemagick locales
  libicu-dev libgumbo-dev adwaita-icon-theme libgoogle-perftools-dev libxtst-dev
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
# Most tests wait on a timer, a web process or a socket more than they
# compute: twice as many at a time as there are cores keeps the cores busy.
test_jobs=$((jobs * 2))

# Each step of the test command says when it starts and how long the one
# before it took, so that a slow step shows in the log of any run.
step_name=
step_start=$SECONDS
step() { # step <name>: ends the step before, starts this one
  local now=$SECONDS
  [ -n "$step_name" ] && printf '== %s took %dm%02ds\n' "$step_name" $(((now - step_start) / 60)) $(((now - step_start) % 60))
  step_name=$1
  step_start=$now
  [ -n "$step_name" ] && echo "== $step_name ($(date -u +%T) UTC)"
  return 0
}

build() { # build <folder> [cmake options...]
  local dir=$1; shift
  cmake -S "$top" -B "$top/$dir" -G Ninja "$@" >/dev/null
  cmake --build "$top/$dir" -j "$jobs"
}

install_missing

# The date tests also run under a German locale; generate it once.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  gen_sudo=""
  [ "$(id -u)" -ne 0 ] && gen_sudo=sudo
  $gen_sudo sed -i 's/^# *\(de_DE\.UTF-8 UTF-8\)/\1/' /etc/locale.gen && $gen_sudo locale-gen >/dev/null || true
fi

source "$top/tools/trees.sh"

case "$mode" in
  run)
    build build "${orv_normal_tree[@]}"
    exec "$top/build/app/orvelstrand" "${@:2}"
    ;;
  test)
    step "build"
    build build "${orv_normal_tree[@]}"
    # Each window test starts a virtual display of its own
    # (tools/with-display.sh, set by tests/CMakeLists.txt).
    step "tests"
    (cd "$top/build" && ctest --output-on-failure -j "$test_jobs" --timeout 600)
    # The same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
    # Leaks are checked everywhere; the window tests leave out only the
    # leaks of the system's libraries (tests/app/lsan.supp, set by
    # tests/CMakeLists.txt).
    step "sanitizer build"
    build build-asan "${orv_sanitizer_tree[@]}"
    step "sanitizer tests"
    (cd "$top/build-asan" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --output-on-failure -j "$test_jobs" --timeout 600)
    # Further checks (thread sanitizer, one-process runs, fuzzers) each live
    # in a script of their own.
    for extra in "$top"/tools/test.d/*.sh; do
      [ -e "$extra" ] || continue
      step "$(basename "$extra")"
      bash "$extra" "$top" "$jobs"
    done
    step ""
    echo "All tests passed."
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
