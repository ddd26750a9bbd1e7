#!/usr/bin/env bash
# Set-up, build and run, or set-up, build and test. Installs only what is missing.
#   bash tools/dev.sh run    build the game and its sample data, start the game
#   bash tools/dev.sh check  the inner loop: check the formatting, the include graph, the list of the
#                            game's globals and that game code reaches the system only through
#                            platform/; build the game and the gcc test program (no fuzz harnesses or
#                            benchmarks unless fuzz/ or bench/ changed); run the tests, not labelled
#                            slow, of the folders changed since the branch left main
#   bash tools/dev.sh fast   the checks and the whole gcc build, then every gcc test not labelled
#                            slow, one process per test
#   bash tools/dev.sh test   the whole test command (CI's): check the formatting of every source file;
#                            build with gcc; then in the background: the gcc test program in one
#                            shuffled process per shard (every test, then every test not labelled
#                            slow again in a new order), the game built for a 64-bit ARM machine (no
#                            x86 vector paths), whose short races under qemu-user must give the gcc
#                            build's state log and frames byte for byte and whose simulation and
#                            renderer tests must pass there, and the game installed into a read-only
#                            prefix, played as an ordinary user, with its Debian package built;
#                            meanwhile build with clang and the address and undefined-behaviour
#                            sanitizers (its sample data tree copied from the gcc build) and with
#                            clang and the thread sanitizer (its thread tests only); run every gcc
#                            test, one process per test; then, side by side: under the address
#                            sanitizers the reader, bad-input and state-hash tests one process each,
#                            every fuzz corpus replayed once and the game run headless with leak
#                            detection (whose check at exit must report a block lost on purpose); the
#                            sanitized test program without its slow tests in shards, each one
#                            shuffled process; the thread-sanitized one in one shuffled process
#   bash tools/dev.sh one-process [folder]  the shuffled one-process run on a build folder (default build)
#   JOBS=N bash tools/dev.sh ...  build and test with N jobs (default: the number of cores)
# Every build compiles through ccache, which the set-up installs (ZARVOR_CCACHE=0: never): the gcc,
# sanitizer and other processor's builds.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}

# What building and playing need (run): the compiler, CMake, Ninja and the game's libraries, and
# dpkg-dev and file for the Debian build flags and the package the README makes after a build.
packages=(cmake ninja-build pkg-config g++ libsdl2-dev libpng-dev libenet-dev libgl-dev libgl1-mesa-dri
          libglx-mesa0 libx11-dev dpkg-dev file)
# What the tests need besides (check, fast, test): clang and its runtime, lld, the test and benchmark
# libraries, a virtual display, the other machine's compiler and emulator, clang-format and the
# desktop entry and metainfo checkers.
test_packages=(clang libclang-rt-14-dev lld libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool
               x11-apps clang-format g++-aarch64-linux-gnu qemu-user-static desktop-file-utils appstream)
# The compiler cache every build of the test command goes through.
test_packages+=(ccache)
[ "${1:-}" = run ] || packages+=("${test_packages[@]}")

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
    cmake -S . -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" -DZARVOR_WERROR=ON "$@" >/dev/null
}

# The cmake arguments that compile a build folder through ccache (none with ZARVOR_CCACHE=0 or
# without ccache): the build is the same without it. The test program's precompiled headers are
# cached only where ccache may ignore their time stamps and the compiler's built-in macros, and,
# with clang, where the header records no time stamp.
ccache_args=()
if [ "${ZARVOR_CCACHE:-1}" != 0 ] && command -v ccache >/dev/null; then
    ccache_launcher="/usr/bin/env;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;ccache"
    ccache_args=("-DCMAKE_CXX_COMPILER_LAUNCHER=$ccache_launcher" "-DCMAKE_C_COMPILER_LAUNCHER=$ccache_launcher")
fi

# The gcc build folder.
configure_gcc() {
    configure build g++ -DCMAKE_BUILD_TYPE=RelWithDebInfo "${ccache_args[@]}"
}

# Each step of the test command says when it starts, in seconds since the command started (the
# background steps too).
export ZARVOR_TEST_START=${ZARVOR_TEST_START:-$(date +%s)}
step() { # what the step does
    echo "== [$(($(date +%s) - ZARVOR_TEST_START))s] $*"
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
    if ! echo "$files" | xargs -P "$jobs" -n 40 clang-format --dry-run --Werror 2>/dev/null; then
        echo "Not formatted (run clang-format -i on them):" >&2
        echo "$files" | xargs clang-format --dry-run 2>&1 | grep -o '^[^:]*\.\(cpp\|h\)' | sort -u >&2
        exit 1
    fi
}

# The game built for a 64-bit ARM machine (none of the x86 vector paths) plays a short race under
# qemu-user: its state log and frames must be the gcc build's, byte for byte; and the test program's
# simulation and renderer tests pass under qemu (tools/arm64.sh).
check_other_machine() {
    JOBS=$jobs NATIVE=build bash tools/arm64.sh check
}

# A test program in one process, shuffled, with the given seed (0: the clock's; every pass prints
# its seed) and count of passes. Tests must leave nothing behind for the next one.
one_process() { # test program (build folder/name), seed, passes, further arguments to the program
    local dir=${1%/*} program=${1##*/} seed=$2 passes=$3
    shift 3
    (cd "$dir" && exec "./$program" --gtest_shuffle --gtest_random_seed="$seed" --gtest_repeat="$passes" \
        --gtest_brief=1 "$@")
}

# The tests labelled slow (tests/slow_tests.txt), ':' between names.
slow_tests() {
    grep -v '^#' tests/slow_tests.txt | paste -sd: -
}

# The tests labelled slow as a test program's filter that leaves them out.
without_slow_tests() {
    echo "--gtest_filter=-$(slow_tests)"
}

# The gcc test program's one-process pass: every test in a shuffled order, then in the same process
# every test not labelled slow once more in a new order, so that a test that leaves something behind
# for its own next run, or for any other test, shows. Slow tests run whole races; once is enough.
# The two-machine races run their machines as programs of their own, in real time, and leave no
# state in the test process: gcc ctest runs them, this pass leaves them out.
gcc_one_process() { # test program (build folder/name), further arguments to the program
    local program=$1
    shift
    ZARVOR_TEST_AGAIN=$(slow_tests) one_process "$program" 0 1 '--gtest_filter=-*TwoMachines*:PacedMachineRace.*' "$@"
}

# Format, include graph, globals list and platform-only checks (they need a configured folder only),
# then the gcc build of the given targets (none: all of them).
check() { # targets
    step "format check"
    check_format
    step "gcc build"
    configure_gcc
    ctest --test-dir build --output-on-failure -j 3 -R '^(GameCodeUsesPlatformOnly|IncludeGraph|StateGlobalsListed)$'
    cmake --build build -j "$jobs" ${1:+--target "$@"}
}

# The files changed since the branch left main (ZARVOR_BASE: another base), committed or not, and
# the new files not yet added; nothing outside a git work tree.
changed_files() {
    git rev-parse --is-inside-work-tree >/dev/null 2>&1 || return 0
    local base
    base=$(git merge-base HEAD "${ZARVOR_BASE:-main}" 2>/dev/null) || base=HEAD
    { git diff --name-only "$base" --; git ls-files --others --exclude-standard; } | sort -u
}

# The test labels of the changed folders: a game folder or platform/, the same folder of tests/, a
# folder of tests/ itself, tools/sampledata/ the sample data's and fuzz/ the corpus replays.
changed_labels() {
    changed_files | sed -E -n -e 's#^tests/([^/]+)/.*#\1#p' -e 's#^tools/sampledata/.*#sampledata#p' \
        -e 's#^fuzz/.*#fuzz#p' -e 's#^(core|shell|data|race|raster|scene|frontend|net|platform)/.*#\1#p' | sort -u
}

# The inner loop's build and tests: the game and the gcc test program, and the fuzz harnesses and
# benchmarks only when their folders changed; then the tests of the changed folders not labelled
# slow, one process per test.
check_changed() {
    local targets=(zarvor zarvor_tests) changed
    changed=$(changed_files)
    if grep -q '^\(fuzz\|bench\)/' <<<"$changed"; then targets=(); fi
    check "${targets[@]}"
    local labels
    labels=$(changed_labels | paste -sd'|' -)
    if [ -z "$labels" ]; then
        step "no changed folder with tests"
        return 0
    fi
    step "gcc tests of the changed folders ($labels), not labelled slow"
    on_display 'ctest --test-dir build --output-on-failure -j "$jobs" -L "$1" -LE slow' "^($labels)\$"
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

# Steps that run in the background while the test command goes on: each in a process group of its
# own (its output in build/background/NAME.log); all of them end when the command does. They take
# their share of the processor like the rest: the installed game's runs and the attract demos under
# qemu have time limits of their own, which a starved process would miss on a small machine.
declare -A background_pids=()
kill_background() {
    local pid
    for pid in "${background_pids[@]}"; do kill -- "-$pid" 2>/dev/null || true; done
}
trap kill_background EXIT
export jobs
# The functions of this script that commands run in a new shell call (exported functions do not
# pass through xvfb-run's shell).
shell_functions() {
    declare -f step one_process gcc_one_process slow_tests side_by_side check_other_machine on_display shell_functions
}
# A command in a new shell on a virtual display (for tests that open a real window).
on_display() { # command, then its arguments
    local command=$1
    shift
    xvfb-run -a -s "-screen 0 1280x960x24" bash -c "$(shell_functions)
$command" _ "$@"
}
# Job control gives a step a process group of its own (to end it with) in this session: a session of
# its own would also be a scheduling group of its own where the kernel groups by session, which
# would give it as much of the processor as the whole rest of the command.
start_background() { # name, command
    mkdir -p build/background
    set -m
    bash -c "$(shell_functions)
$2" >"build/background/$1.log" 2>&1 &
    background_pids[$1]=$!
    set +m
}
# Waits for a background step, shows its output, and fails when it failed.
finish_background() { # name
    local rc=0
    wait "${background_pids[$1]}" || rc=$?
    unset "background_pids[$1]"
    echo "== build/background/$1.log"
    { grep -v '^zarvor: ' "build/background/$1.log" || true; } | tail -n 200
    ((rc == 0)) || echo "== FAILED: $1" >&2
    return "$rc"
}

# The one-process passes run in shards, each one shuffled process of its own, so that no single
# process is the long pole: the sanitized pass (the sanitizers make every test several times slower)
# and the gcc pass.
sanitizer_shards=6
gcc_shards=2
# Debug keeps the assertions; -O1 makes the sanitized tests fast enough to run them all; line tables
# are all a sanitizer's report needs, at a fraction of full debug information's compile and link.
sanitizer_flags=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DZARVOR_BENCH=OFF
                 "-DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only -O1" "-DCMAKE_C_FLAGS_DEBUG=-gline-tables-only -O1")
if ((${#ccache_args[@]})); then
    sanitizer_flags+=("${ccache_args[@]}" "-DCMAKE_CXX_FLAGS=-Xclang -fno-pch-timestamp")
fi

case "${1:-}" in
one-process)
    # The whole test binary in one process, shuffled, as the test command's gcc pass runs it.
    on_display "gcc_one_process ${2:-build}/zarvor_tests"
    ;;
run)
    install_missing
    # Only what running and installing need: the game, its data tree and what the install rules take
    # (icons, manual page, change log), no tests or benchmarks.
    configure_gcc
    cmake --build build -j "$jobs" --target zarvor zarvor_dist
    exec build/zarvor
    ;;
check)
    install_missing
    check_changed
    step "done"
    ;;
fast)
    install_missing
    check
    step "gcc tests not labelled slow"
    on_display 'ctest --test-dir build --output-on-failure -j "$jobs" -LE slow'
    step "done"
    ;;
test)
    install_missing
    step "format check"
    check_format
    step "gcc build"
    configure_gcc
    cmake --build build -j "$jobs"
    # These need only the gcc build: they run while the sanitizer builds and the gcc tests go on. The
    # gcc one-process passes in shards, shuffled with the clock's seed (so that the tests of a shard
    # meet in new orders every run); the other machine's build, races and tests (its attract demos
    # under qemu are the longest single process of the command);
    # the installed game and its package.
    step "in the background: gcc one-process passes, the other machine, the installed game and package"
    gcc_passes=()
    for ((k = 0; k < gcc_shards; ++k)); do
        gcc_passes+=(gcc-$k:"export GTEST_TOTAL_SHARDS=$gcc_shards GTEST_SHARD_INDEX=$k
            gcc_one_process build/zarvor_tests")
    done
    start_background gcc-passes "on_display 'side_by_side build/one-process-logs \"\$@\"' ${gcc_passes[*]@Q}"
    start_background other-machine check_other_machine
    start_background installed "bash tools/install_check.sh build"
    # The two sanitizer builds side by side: one alone leaves cores idle (its links run one at a
    # time). Clang with the address and undefined-behaviour sanitizers; clang with the thread
    # sanitizer, only the test program and what it runs. Both take the sample data tree, demos
    # included, from the gcc build: recording the demos again under the sanitizers took minutes and
    # wrote the same files.
    # Beside them the game at the build type a packager makes, Release with gcc, warnings as errors:
    # the game and its tools compiled (they run in the gcc build).
    step "sanitizer builds, gcc Release build"
    side_by_side build/build-logs \
        release:"configure build-release g++ -DCMAKE_BUILD_TYPE=Release -DZARVOR_WRITE_DATA=OFF -DZARVOR_BENCH=OFF ${ccache_args[*]@Q}
                 cmake --build build-release -j $jobs --target zarvor sampledata zarvor_demo_maker zarvor_icons" \
        asan:"build build-asan clang++ ${sanitizer_flags[*]@Q} -DZARVOR_SANITIZE=ON -DZARVOR_FUZZ=ON \
              -DZARVOR_SAMPLEDATA_FROM=$PWD/build" \
        tsan:"configure build-tsan clang++ ${sanitizer_flags[*]@Q} -DZARVOR_SANITIZE_THREAD=ON \
              -DZARVOR_SAMPLEDATA_FROM=$PWD/build
              cmake --build build-tsan -j $jobs --target zarvor_thread_tests"
    # Every gcc test, one process each; tests that open a real window get a virtual display.
    step "gcc tests"
    on_display 'ctest --test-dir build --output-on-failure -j "$jobs"'
    export ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
    # Side by side, the one-process passes each shuffled with the clock's seed: the readers, bad
    # input, state hashes and fuzz corpus replays under the sanitizers, one process each; the game
    # itself under the sanitizers with leak detection, an attract run that must end clean; the leak
    # check at the exit itself, where a block lost on purpose must be reported; the sanitized test
    # program in shards; the network and thread tests under the thread sanitizer. The sanitized pass
    # leaves out the tests labelled slow: whole races, the sample data generator run again and the
    # courses driven into their walls, which the gcc passes run (the attract run takes the game's
    # whole flow through the sanitizers).
    step "sanitized readers, fuzz corpora, leak checks and one-process passes side by side"
    passes=(readers:"ctest --test-dir build-asan --output-on-failure -j 2 -R 'Reader|BadInput|StateHash|^Fuzz\.' &&
        ZARVOR_PLATFORM=headless ZARVOR_MAX_FRAMES=900 ASAN_OPTIONS=detect_leaks=1 build-asan/zarvor &&
        ctest --test-dir build-asan --output-on-failure -R '^ExitLeakCheck\.'")
    passes+=(tsan:"one_process build-tsan/zarvor_thread_tests 0 1")
    for ((k = 0; k < sanitizer_shards; ++k)); do
        passes+=(asan-$k:"export GTEST_TOTAL_SHARDS=$sanitizer_shards GTEST_SHARD_INDEX=$k
            one_process build-asan/zarvor_tests 0 1 $(without_slow_tests)")
    done
    on_display 'side_by_side build/one-process-logs "$@"' "${passes[@]}"
    step "background steps"
    background_rc=0
    finish_background installed || background_rc=1
    finish_background other-machine || background_rc=1
    finish_background gcc-passes || background_rc=1
    ((background_rc == 0))
    step "done"
    ;;
*)
    echo "usage: bash tools/dev.sh run|check|fast|test|one-process [build folder]" >&2
    exit 2
    ;;
esac
