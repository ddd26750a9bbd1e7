#!/usr/bin/env bash
# Set-up, build and run, or set-up, build and test. Installs only what is missing.
#   bash tools/dev.sh run    build the game and its sample data, start the game
#   bash tools/dev.sh test   check the formatting of every source file; build with gcc; then, while
#                            the gcc test program runs in one process in shuffled order (twice over
#                            with a fixed seed, in shards, and once whole with the clock's seed),
#                            build with clang and the address and undefined-behaviour sanitizers and
#                            with clang and the thread sanitizer (its network and thread tests only),
#                            and compile the game's sources for a 64-bit ARM machine (no x86 vector
#                            paths); run every gcc test, one process per test; under the address
#                            sanitizers run the reader, bad-input and state-hash tests, replay every
#                            fuzz corpus once and run the game headless with leak detection (whose
#                            check at exit must report a block lost on purpose); then, side by side,
#                            the sanitized test program in shards, each one shuffled process, and the
#                            thread-sanitized one in one shuffled process
#   bash tools/dev.sh one-process [folder]  the fixed-seed shuffled pass on a build folder (default build)
#   JOBS=N bash tools/dev.sh ...  build and test with N jobs (default: the number of cores)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}

packages=(cmake ninja-build pkg-config g++ clang libclang-rt-14-dev lld libsdl2-dev libpng-dev libenet-dev
          libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool x11-apps clang-format libgl-dev libgl1-mesa-dri
          libglx-mesa0 libx11-dev g++-aarch64-linux-gnu qemu-user-static
          dpkg-dev desktop-file-utils appstream)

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

# Each step of the test command says when it starts, in seconds since the command started.
step() { # what the step does
    echo "== [${SECONDS}s] $*"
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

# The game built for a 64-bit ARM machine (none of the x86 vector paths) plays a short race under
# qemu-user: its state log and frames must be the gcc build's, byte for byte (tools/arm64.sh).
check_other_machine() {
    JOBS=$jobs NATIVE=build bash tools/arm64.sh check
}

# A test program in one process, shuffled, with the given seed (0: the clock's; every pass prints
# its seed) and count of passes. Tests must leave nothing behind for the next one.
one_process() { # test program (build folder/name), seed, passes, further arguments to the program
    local dir=${1%/*} program=${1##*/} seed=$2 passes=$3
    shift 3
    (cd "$dir" && "./$program" --gtest_shuffle --gtest_random_seed="$seed" --gtest_repeat="$passes" \
        --gtest_brief=1 "$@")
}

# Commands run side by side, each in a subshell with its output in a log of its own; the logs are
# shown when all have ended, and the result fails when any failed.
side_by_side() { # log folder, then "name:command" per command
    local logs=$1 rc=0 i
    shift
    mkdir -p "$logs"
    local names=() pids=()
    for job in "$@"; do
        names+=("${job%%:*}")
        (eval "${job#*:}") >"$logs/${job%%:*}.log" 2>&1 &
        pids+=($!)
    done
    for i in "${!pids[@]}"; do
        wait "${pids[$i]}" || { rc=1; echo "== FAILED: ${names[$i]}" >&2; }
    done
    for name in "${names[@]}"; do
        echo "== $logs/$name.log"
        { grep -v '^zarvor: ' "$logs/$name.log" || true; } | tail -n 200
    done
    return "$rc"
}

# The one-process passes run in shards, each one shuffled process of its own, so that no single
# process is the long pole: the sanitized pass (the sanitizers make every test several times slower)
# and the gcc fixed-seed pass, which runs every test twice.
sanitizer_shards=5
gcc_seed_shards=2
sanitizer_flags=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DZARVOR_BENCH=OFF "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1"
                 "-DCMAKE_C_FLAGS_DEBUG=-g -O1")

case "${1:-}" in
one-process)
    # The whole test binary in one process, shuffled, as the test command's fixed-seed pass runs it.
    xvfb-run -a -s "-screen 0 1280x960x24" bash -c "$(declare -f one_process); one_process ${2:-build}/zarvor_tests 1 2"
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
    step "format check"
    check_format
    step "gcc build"
    build build g++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
    # The gcc test program in one process, shuffled: with a fixed seed twice over (in shards, so a
    # test that leaves something behind for its own next run still shows) and whole with the
    # clock's seed (so any two tests may meet). These need only the gcc build: they run while the
    # other builds go on, in a process group of their own that ends with this command.
    step "gcc one-process passes started"
    gcc_passes=()
    for ((k = 0; k < gcc_seed_shards; ++k)); do
        gcc_passes+=(gcc-seed1-$k:"export GTEST_TOTAL_SHARDS=$gcc_seed_shards GTEST_SHARD_INDEX=$k
            one_process build/zarvor_tests 1 2")
    done
    gcc_passes+=(gcc-clock:"one_process build/zarvor_tests 0 1")
    setsid xvfb-run -a -s "-screen 0 1280x960x24" bash -c "$(declare -f one_process side_by_side)
        side_by_side build/one-process-logs ${gcc_passes[*]@Q}" >build/one-process-gcc.out 2>&1 &
    gcc_passes_pid=$!
    trap 'kill -- -$gcc_passes_pid 2>/dev/null || true' EXIT
    # The two sanitizer builds and the other machine's compile side by side: the sanitizer builds
    # alone leave cores idle (their links and the demo recording run one at a time). Clang with
    # address and undefined-behaviour sanitizers (Debug keeps the assertions; -O1 makes the
    # sanitized tests fast enough to run them all); clang with the thread sanitizer, only the test
    # program and what it runs.
    step "sanitizer builds, a race on a machine without the vector paths"
    side_by_side build/build-logs \
        asan:"build build-asan clang++ ${sanitizer_flags[*]@Q} -DZARVOR_SANITIZE=ON -DZARVOR_FUZZ=ON" \
        tsan:"configure build-tsan clang++ ${sanitizer_flags[*]@Q} -DZARVOR_SANITIZE_THREAD=ON
              cmake --build build-tsan -j $jobs --target zarvor_thread_tests" \
        other-machine:"check_other_machine"
    # Every gcc test, one process each; tests that open a real window get a virtual display.
    step "gcc tests"
    xvfb-run -a -s "-screen 0 1280x960x24" ctest --test-dir build --output-on-failure -j "$jobs"
    # The game installed into a read-only prefix, run as an ordinary user, and its Debian package.
    step "installed game and package"
    bash tools/install_check.sh build
    export ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
    # The readers, bad input, state hashes and fuzz corpus replays under the sanitizers, one process each.
    step "sanitized readers, bad input, state hashes, fuzz corpora, leak checks"
    ctest --test-dir build-asan --output-on-failure -j "$jobs" -R 'Reader|BadInput|StateHash|^Fuzz\.'
    # The game itself under the sanitizers with leak detection: an attract run that must end clean.
    ZARVOR_PLATFORM=headless ZARVOR_MAX_FRAMES=900 ASAN_OPTIONS=detect_leaks=1 build-asan/zarvor
    # The leak check at the exit itself: a block lost on purpose must be reported.
    ctest --test-dir build-asan --output-on-failure -R '^ExitLeakCheck\.'
    # Then side by side, each in one process, shuffled with the clock's seed: the sanitized test
    # program in shards, the network and thread tests under the thread sanitizer.
    step "sanitized one-process passes side by side"
    passes=(tsan:"one_process build-tsan/zarvor_thread_tests 0 1")
    for ((k = 0; k < sanitizer_shards; ++k)); do
        passes+=(asan-$k:"export GTEST_TOTAL_SHARDS=$sanitizer_shards GTEST_SHARD_INDEX=$k
            one_process build-asan/zarvor_tests 0 1")
    done
    xvfb-run -a -s "-screen 0 1280x960x24" bash -c "$(declare -f one_process side_by_side)
        side_by_side build/one-process-logs ${passes[*]@Q}"
    step "gcc one-process passes"
    gcc_passes_rc=0
    wait "$gcc_passes_pid" || gcc_passes_rc=$?
    trap - EXIT
    cat build/one-process-gcc.out
    ((gcc_passes_rc == 0))
    step "done"
    ;;
*)
    echo "usage: bash tools/dev.sh run|test|one-process [build folder]" >&2
    exit 2
    ;;
esac
