#!/usr/bin/env bash
# Set-up, build and run, or set-up, build and test. Installs only what is missing.
#   bash tools/dev.sh run    build the game and its sample data, start the game
#   bash tools/dev.sh test   check the formatting of every source file; build with gcc and run every
#                            test, one process per test and then all in one process in shuffled order;
#                            then a clang build with address and undefined-behaviour sanitizers runs the
#                            reader, bad-input and state-hash tests, replays every fuzz corpus once and
#                            runs the game headless with leak detection (whose check at exit must
#                            report a block lost on purpose), then runs every test of that build in one
#                            process, shuffled
#   JOBS=N bash tools/dev.sh ...  build and test with N jobs (default: the number of cores)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}

packages=(cmake ninja-build pkg-config g++ clang libclang-rt-14-dev lld libsdl2-dev libpng-dev libenet-dev
          libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool x11-apps clang-format libgl-dev libgl1-mesa-dri
          libglx-mesa0 libx11-dev)

install_missing() {
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if ((${#missing[@]})); then
        echo "Installing: ${missing[*]}"
        local sudo=""
        [ "$(id -u)" -eq 0 ] || sudo="sudo"
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
    fi
}

configure() { # build folder, compiler, extra cmake arguments
    local dir=$1 cxx=$2
    shift 2
    cmake -S . -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" "$@" >/dev/null
}

build() { # build folder, compiler, extra cmake arguments
    configure "$@"
    cmake --build "$1" -j "$jobs"
}

# Every tracked C++ file must be as clang-format (the repository's .clang-format) leaves it.
check_format() {
    local files
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        files=$(git ls-files '*.cpp' '*.h')
    else
        files=$(find . -path ./build\* -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
    fi
    if ! echo "$files" | xargs clang-format --dry-run --Werror 2>/dev/null; then
        echo "Not formatted (run clang-format -i on them):" >&2
        echo "$files" | xargs clang-format --dry-run 2>&1 | grep -o '^[^:]*\.\(cpp\|h\)' | sort -u >&2
        exit 1
    fi
}

# The whole test binary in one process, shuffled and twice over: once with a fixed seed, once with a
# seed of the clock (Google Test prints it). Tests must leave nothing behind for the next one.
one_process() { # build folder
    local dir=$1
    (cd "$dir" && ./zarvor_tests --gtest_shuffle --gtest_repeat=2 --gtest_random_seed=1 --gtest_brief=1 &&
        ./zarvor_tests --gtest_shuffle --gtest_repeat=2 --gtest_random_seed=0 --gtest_brief=1)
}

# The sanitizer build's test binary in one process, shuffled and twice over, as above; a pass under
# the sanitizers takes minutes, so the fixed seed and the clock's seed run side by side.
one_process_side_by_side() { # build folder
    local dir=$1 rc=0 fixed clock
    cd "$dir"
    ./zarvor_tests --gtest_shuffle --gtest_repeat=2 --gtest_random_seed=1 --gtest_brief=1 \
        >one-process-seed1.log 2>&1 &
    fixed=$!
    ./zarvor_tests --gtest_shuffle --gtest_repeat=2 --gtest_random_seed=0 --gtest_brief=1 \
        >one-process-clock.log 2>&1 &
    clock=$!
    wait "$fixed" || rc=1
    wait "$clock" || rc=1
    for log in one-process-seed1.log one-process-clock.log; do
        echo "== $dir/$log"
        grep -v '^zarvor: ' "$log"
    done
    return "$rc"
}

case "${1:-}" in
one-process)
    # The whole test binary in one process, shuffled, as the test command runs it.
    xvfb-run -a -s "-screen 0 1280x960x24" bash -c "$(declare -f one_process); one_process ${2:-build}"
    ;;
run)
    install_missing
    # Only what running needs: the game and its data tree, no tests or benchmarks.
    configure build g++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build build -j "$jobs" --target zarvor
    exec build/zarvor
    ;;
test)
    install_missing
    check_format
    build build g++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
    # Tests that open a real window get a virtual display.
    xvfb-run -a -s "-screen 0 1280x960x24" ctest --test-dir build --output-on-failure -j "$jobs"
    xvfb-run -a -s "-screen 0 1280x960x24" bash -c "$(declare -f one_process); one_process build"
    # Debug keeps the assertions; -O1 makes the sanitized tests fast enough to run them all.
    build build-asan clang++ -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DZARVOR_SANITIZE=ON \
        -DZARVOR_FUZZ=ON -DZARVOR_BENCH=OFF "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" "-DCMAKE_C_FLAGS_DEBUG=-g -O1"
    export ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    ctest --test-dir build-asan --output-on-failure -j "$jobs" -R 'Reader|BadInput|StateHash|^Fuzz\.'
    # The game itself under the sanitizers with leak detection: an attract run that must end clean.
    ZARVOR_PLATFORM=headless ZARVOR_MAX_FRAMES=900 ASAN_OPTIONS=detect_leaks=1 build-asan/zarvor
    # The leak check at the exit itself: a block lost on purpose must be reported.
    ctest --test-dir build-asan --output-on-failure -R '^ExitLeakCheck\.'
    # Every test under the sanitizers, all in one process, shuffled.
    xvfb-run -a -s "-screen 0 1280x960x24" bash -c "$(declare -f one_process_side_by_side); one_process_side_by_side build-asan"
    ;;
*)
    echo "usage: bash tools/dev.sh run|test" >&2
    exit 2
    ;;
esac
