#!/usr/bin/env bash
# The game on a 64-bit ARM machine: built here with Debian's aarch64 cross compiler against a sysroot
# of Debian's arm64 libraries, and run through qemu-user, which needs no binfmt entry.
#   bash tools/arm64.sh sysroot        make the sysroot (once, kept under /var/cache/zarvor) and print it
#   bash tools/arm64.sh build [TARGET...]  cross-build into build-arm64 (default target: the game), with
#                                      the sample data tree of the native build beside it
#   bash tools/arm64.sh compare        a short live race on each back end (software, and the 3D device
#                                      taken in the renderer chooser), played by the native game and by
#                                      the aarch64 game under qemu: state logs and frames must be the
#                                      same bytes
#   bash tools/arm64.sh tests [ARG...] cross-build the whole test program and run, under qemu in one
#                                      process, the tests of the simulation and the renderers (golden
#                                      images, state hashes, demos and replays; ARM64_TESTS=FILTER
#                                      for others), with the test program's further arguments
#   bash tools/arm64.sh check          the test command's step: build the game and the part of the
#                                      test program that holds those tests, then compare and run
#                                      them, side by side
# NATIVE=DIR names the native build folder (default build; the game and its data tree must be built
# there), ARM64=DIR the cross build folder (default build-arm64), JOBS=N the parallel jobs.
# The machine's own packages are left as they are: the arm64 packages are fetched by an apt of their
# own (own lists, own cache, an empty package status) and unpacked, never installed.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
native=${NATIVE:-build}
arm=${ARM64:-build-arm64}
cache=${ZARVOR_ARM64_CACHE:-/var/cache/zarvor}

# What the game, its tools and its test program link against; apt adds what these need to run.
sysroot_packages=(libsdl2-dev libpng-dev libenet-dev libx11-dev zlib1g-dev libgtest-dev)
# Bumped when the way the sysroot is made changes, so that an old one is not taken for a new one.
sysroot_layout=2

sysroot_path() {
    local key
    key=$(printf '%s\n' "$sysroot_layout" "${sysroot_packages[@]}" | sha256sum | cut -c1-16)
    echo "$cache/arm64-sysroot/$key"
}

make_sysroot() {
    local root
    root=$(sysroot_path)
    [ -e "$root/.complete" ] && return 0
    mkdir -p "$cache/arm64-sysroot"
    # One maker at a time; a second one waits and then finds it made.
    exec 9>"$cache/arm64-sysroot.lock"
    flock 9
    if [ ! -e "$root/.complete" ]; then
        local apt_dir=$cache/arm64-apt
        mkdir -p "$apt_dir/state/lists/partial" "$apt_dir/cache/archives/partial"
        : >"$apt_dir/status"
        local apt=(apt-get -q -o APT::Architecture=arm64 -o APT::Architectures::=arm64
                   -o Dir::State="$apt_dir/state" -o Dir::State::status="$apt_dir/status"
                   -o Dir::Cache="$apt_dir/cache" -o Debug::NoLocking=1)
        echo "arm64 sysroot: fetching ${sysroot_packages[*]} and what they need (into $apt_dir)"
        "${apt[@]}" update >/dev/null
        # With an empty status nothing counts as installed: the download is the whole closure.
        "${apt[@]}" install -y --download-only --no-install-recommends "${sysroot_packages[@]}" >/dev/null
        local new
        new=$(mktemp -d "$cache/arm64-sysroot/.new-XXXXXX")
        # The packages' symbols and shlibs files go to the tree's DEBIAN folder, where dpkg-shlibdeps
        # reads those of the libraries it finds in a tree: the arm64 Debian package's dependencies.
        mkdir "$new/DEBIAN"
        for deb in "$apt_dir"/cache/archives/*_arm64.deb "$apt_dir"/cache/archives/*_all.deb; do
            [ -e "$deb" ] || continue
            dpkg-deb -x "$deb" "$new"
            dpkg-deb -e "$deb" "$new.control"
            for info in symbols shlibs; do
                if [ -e "$new.control/$info" ]; then
                    sed -e '$a\' "$new.control/$info" >>"$new/DEBIAN/$info"
                fi
            done
            rm -rf "$new.control"
        done
        # Absolute links (libz.so -> /lib/...) would lead out of the sysroot to this machine's files.
        find "$new" -type l -lname '/*' | while read -r link; do
            ln -sfnr "$new$(readlink "$link")" "$link"
        done
        printf '%s\n' "${sysroot_packages[@]}" >"$new/.complete"
        rm -rf "$root"
        mv "$new" "$root"
        rm -f "$apt_dir"/cache/archives/*.deb
    fi
    flock -u 9
}

cross_build() { # test sources below tests/ (empty: all), targets
    local test_sources=$1
    shift
    make_sysroot
    # Through ccache, as the native build (ZARVOR_CCACHE=0: not).
    local launcher=()
    if [ "${ZARVOR_CCACHE:-1}" != 0 ] && command -v ccache >/dev/null; then
        local ccache="/usr/bin/env;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;ccache"
        launcher=("-DCMAKE_CXX_COMPILER_LAUNCHER=$ccache" "-DCMAKE_C_COMPILER_LAUNCHER=$ccache")
    fi
    # The native build's optimisation without its debug information; a warning fails the build.
    cmake -S . -B "$arm" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
        -DZARVOR_ARM64_SYSROOT="$(sysroot_path)" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG -Werror" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG -Werror" \
        -DZARVOR_WRITE_DATA=OFF -DZARVOR_BENCH=OFF "-DZARVOR_TEST_SOURCES=$test_sources" "${launcher[@]}" >/dev/null
    cmake --build "$arm" -j "$jobs" --target "${@:-zarvor}"
    # The tree is the same bytes on every processor: the native build's, copied in.
    [ -e "$native/sampledata.demos" ] || { echo "no data tree in $native: build it first" >&2; exit 1; }
    local entry
    while read -r entry; do
        [ -n "$entry" ] || continue
        rm -rf "${arm:?}/$entry"
        cp -a "$native/$entry" "$arm/$entry"
    done <"$native/sampledata.manifest"
    cp -a "$native/sampledata.manifest" "$native/sampledata.demos" "$arm/"
}

# The software back end plays a live race (the state log is written only there): Enter on the title
# (the logos pass by themselves) opens the mode menu, accept takes the first entry of each menu until
# the race starts, then up accelerates and left and right steer, some 200 frames after the start.
# The last line is the run's frame count.
live_race_script() {
    local f
    printf '420 RETURN down\n424 RETURN up\n'
    for ((f = 450; f <= 660; f += 10)); do printf '%d SPACE down\n%d SPACE up\n' "$f" $((f + 2)); done
    printf '680 UP down\n960 LEFT down\n980 LEFT up\n1010 RIGHT down\n1040 RIGHT up\n'
    echo 1100
}

# The 3D device under the emulator costs some 25 times its native time, a live race through the menus
# minutes: it draws the start of the first attract demo instead. Accept in the renderer chooser takes
# the marked entry (the 3D device), accept and back held together skip the logos and ask the title
# for its demo, whose race is drawn from frame 245 on.
device_demo_script() {
    printf '60 SPACE down\n64 SPACE up\n90 SPACE down\n90 A down\n220 SPACE up\n220 A up\n'
    echo 340
}

# One run of a game in a program folder of its own, made of links to the native data tree as the
# tests' harness makes it, so that nothing a run writes reaches the native tree: the folders the
# game writes into (save, ghost) are made empty with their subfolders, and bin/ and its demos are
# folders of the run's own whose files are linked one by one (a written demo replaces its link).
# Its state log and frames land in out.
play() { # out, game executable, run under the emulator (0/1), 3D device (0/1), script function
    local out=$1 exe=$2 emulated=$3 device=$4 folder=$1/program entry tree
    mkdir -p "$folder" "$out/frames"
    ln -s "$(realpath "$exe")" "$folder/zarvor"
    tree=$(realpath "$native")
    while read -r entry; do
        [ -n "$entry" ] || continue
        case $entry in
        save | ghost) (cd "$tree" && find "$entry" -type d -exec mkdir -p "$folder/{}" \;) ;;
        bin)
            mkdir -p "$folder/bin/demos"
            find "$tree/bin" -mindepth 1 -maxdepth 1 ! -name demos -exec ln -s {} "$folder/bin/" \;
            find "$tree/bin/demos" -mindepth 1 -maxdepth 1 -exec ln -s {} "$folder/bin/demos/" \;
            ;;
        *) ln -s "$tree/$entry" "$folder/$entry" ;;
        esac
    done <"$native/sampledata.manifest"
    "$5" >"$out/script"
    head -n -1 "$out/script" >"$out/input.txt"
    local run=("$folder/zarvor")
    ((emulated)) && run=(qemu-aarch64-static -L "$(sysroot_path)" "$folder/zarvor")
    env -u DISPLAY -u WAYLAND_DISPLAY ZARVOR_PLATFORM=headless ZARVOR_3D="$device" \
        ZARVOR_MAX_FRAMES="$(tail -n 1 "$out/script")" ZARVOR_INPUT="$out/input.txt" \
        ZARVOR_STATE_LOG="$out/state.log" ZARVOR_FRAMES="$out/frames" "${run[@]}" >"$out/run.log" 2>&1 ||
        { echo "the run failed:" >&2; cat "$out/run.log" >&2; return 1; }
}

# name:3D device:script function:state log expected
runs=("software live race:0:live_race_script:1" "3D device attract demo:1:device_demo_script:0")

compare() {
    local work rc=0 i pids=()
    work=$(mktemp -d "${TMPDIR:-/tmp}/zarvor-arm64-XXXXXX")
    for i in "${!runs[@]}"; do
        IFS=: read -r _ device script _ <<<"${runs[$i]}"
        play "$work/x86-$i" "$native/zarvor" 0 "$device" "$script" & pids+=($!)
        play "$work/arm-$i" "$arm/zarvor" 1 "$device" "$script" & pids+=($!)
    done
    for i in "${pids[@]}"; do wait "$i" || rc=1; done
    ((rc == 0)) || { echo "runs kept in $work" >&2; return 1; }
    for i in "${!runs[@]}"; do
        local name device script logged a=$work/x86-$i b=$work/arm-$i frames what=""
        IFS=: read -r name device script logged <<<"${runs[$i]}"
        frames=$(find "$a/frames" -name '*.png' | wc -l)
        if ((frames == 0)); then
            echo "$name: the run wrote no frames" >&2
            rc=1
            continue
        fi
        if ((logged)); then
            if [ ! -s "$a/state.log" ]; then
                echo "$name: the race wrote no state log" >&2
                rc=1
                continue
            fi
            what="$(wc -l <"$a/state.log") race frames of state and "
        fi
        if { ((!logged)) || cmp -s "$a/state.log" "$b/state.log"; } && diff -r "$a/frames" "$b/frames" >/dev/null; then
            echo "$name: ${what}$frames frames the same on aarch64 as on x86-64"
        else
            rc=1
            echo "$name: aarch64 differs from x86-64" >&2
            ((!logged)) || diff "$a/state.log" "$b/state.log" | head -n 4 >&2 || true
            diff -rq "$a/frames" "$b/frames" | head -n 4 >&2 || true
        fi
    done
    if ((rc)); then
        echo "runs kept in $work" >&2
    else
        rm -rf "$work"
    fi
    return "$rc"
}

# The tests that matter for a race computed alike on every processor: golden images of both back
# ends, state hashes, demos, ghosts and replays, the fillers and the 3D device's arithmetic.
arm_tests='*Golden*:*StateHash*:FrameHashCompare.*:DemoFileTest.*:AttractDemos.*:TimeAttackGhost.*'
arm_tests+=':GhostFileReader.*:Raster3D*:RasterMath.*:FillerTest.*:FillArithmetic.*:WideSpanTest.*'
arm_tests+=':SoftwareRaceFrame.*:DeviceRecordingTest.*:FixedPoint.*:RandomGenerator.*:SineTables.*'
arm_tests+=':TrackPhysics.*:PadMovement.*:ComputerRace.*:HeadlessRun.*'
# The test sources that hold them (below tests/), which the check builds: about a sixth of the
# test program's compile. Every part of the filter must name a test of these (check_filter_matches).
arm_test_sources=(core/tables_test.cpp data/keys_ghosts_test.cpp endtoend/attract_demos_test.cpp
                  endtoend/headless_run_test.cpp platform/device_recording_test.cpp platform/gl_device_test.cpp
                  platform/raster3d_test.cpp race/computer_race_test.cpp race/demo_test.cpp race/fixed_test.cpp
                  race/movement_test.cpp race/physics_test.cpp race/state_hash_test.cpp
                  raster/fill_arithmetic_test.cpp raster/fillers_test.cpp raster/wide_span_test.cpp
                  scene/golden_compare_test.cpp scene/items_golden_test.cpp scene/race_frame_test.cpp
                  scene/race_golden_test.cpp shell/game_reset_test.cpp shell/gameflow_test.cpp)

# Each pattern of the filter names at least one test of the program built: a test moved to a source
# the check does not build, or renamed, would otherwise drop out of the check unnoticed.
check_filter_matches() {
    local pattern emulator="qemu-aarch64-static -L $(sysroot_path)" listed rc=0
    IFS=: read -ra patterns <<<"$arm_tests"
    for pattern in "${patterns[@]}"; do
        listed=$(cd "$arm" && $emulator ./zarvor_tests --gtest_list_tests --gtest_filter="$pattern" | grep -c '^  ' || true)
        if ((listed == 0)); then
            echo "the filter's part $pattern names no test of the sources the check builds" >&2
            rc=1
        fi
    done
    return "$rc"
}

# The test program under the emulator, in one process; the programs it starts go through it too.
run_tests() { # further arguments to the test program
    local emulator="qemu-aarch64-static -L $(sysroot_path)"
    (cd "$arm" && env -u DISPLAY -u WAYLAND_DISPLAY ZARVOR_TEST_EMULATOR="$emulator" $emulator ./zarvor_tests \
        --gtest_filter="${ARM64_TESTS:-$arm_tests}" --gtest_brief=1 "$@")
}

case "${1:-}" in
sysroot)
    make_sysroot
    sysroot_path
    ;;
build)
    shift
    cross_build "" "$@"
    ;;
compare)
    compare
    ;;
tests)
    shift
    cross_build "" zarvor zarvor_tests zarvor_netpeer zarvor_demo_maker
    run_tests "$@"
    ;;
check)
    cross_build "$(IFS=';'; echo "${arm_test_sources[*]}")" zarvor zarvor_tests
    check_filter_matches
    # The attract demos are the longest of the tests under the emulator: a process of their own.
    compare & compare_pid=$!
    ARM64_TESTS='AttractDemos.*' run_tests >"$arm/attract-tests.log" 2>&1 & attract_pid=$!
    rc=0
    ARM64_TESTS="$arm_tests-AttractDemos.*" run_tests || rc=1
    wait "$attract_pid" || rc=1
    grep -v '^zarvor: ' "$arm/attract-tests.log" || true
    wait "$compare_pid" || rc=1
    exit "$rc"
    ;;
*)
    echo "usage: bash tools/arm64.sh sysroot|build [target...]|compare|tests|check" >&2
    exit 2
    ;;
esac
