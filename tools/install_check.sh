#!/usr/bin/env bash
# The game as a player installs it: installs a build into a scratch prefix, checks the desktop entry
# and the AppStream metainfo, makes the prefix read-only and starts the installed command headless
# as an ordinary user with a home of its own. The first run plays into a save slot and changes a
# setting; the checks are that both landed in the player's data folder, that the next run reads
# them, and that nothing under the prefix changed. Then it builds the Debian packages and lists them.
#   bash tools/install_check.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zarvor-install-XXXXXX")
trap 'chmod -R u+w "$scratch" 2>/dev/null || true; rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
prefix=$scratch/prefix

fail() {
    echo "install check: $*" >&2
    exit 1
}

cmake --install "$build" --prefix "$prefix" >/dev/null
[ -x "$prefix/games/zarvor" ] || fail "no command at $prefix/games/zarvor"
# The program folder holds the program and its mark; the data tree is where Debian keeps a game's.
[ "$(ls "$prefix/lib/zarvor" | tr '\n' ' ')" = "zarvor zarvor.installed " ] ||
    fail "the program folder holds more than the program and its mark"
[ -d "$prefix/share/games/zarvor/cdaudio" ] || fail "no data tree in $prefix/share/games/zarvor"
desktop-file-validate "$prefix"/share/applications/*.desktop
appstreamcli validate --no-net --no-color "$prefix"/share/metainfo/*.metainfo.xml
for size in 16 32 48 64 128 256; do
    [ -s "$prefix/share/icons/hicolor/${size}x${size}/apps/zarvor.png" ] || fail "no ${size}x${size} icon"
done

# The prefix as a system install leaves it: read-only, owned by someone else than the player.
chmod -R a-w "$prefix"
listing() { (cd "$prefix" && find . -printf '%p %s %m %T@\n' | LC_ALL=C sort); }
listing >"$scratch/prefix-before"

# Root is stopped by no file mode: the runs are made as an ordinary user.
as_player=()
if [ "$(id -u)" -eq 0 ]; then
    as_player=(setpriv --reuid=nobody --regid=nogroup --clear-groups --inh-caps=-all)
fi
home=$scratch/home
mkdir -p "$home" "$scratch/frames-saved" "$scratch/frames-empty"
[ ${#as_player[@]} -eq 0 ] || chown nobody:nogroup "$home" "$scratch"/frames-*

# Title, mode menu, options, load and save: save into the first slot, F11 makes the view one step
# smaller (kept in the settings), then the window is closed, which saves the settings.
cat >"$scratch/save.keys" <<'EOF'
300 RETURN down
302 RETURN up
400 RIGHT down
402 RIGHT up
420 RIGHT down
422 RIGHT up
440 RIGHT down
442 RIGHT up
480 SPACE down
482 SPACE up
600 DOWN down
602 DOWN up
640 SPACE down
642 SPACE up
720 LEFT down
722 LEFT up
760 SPACE down
762 SPACE up
840 F11 down
842 F11 up
900 close
EOF
# The same way to the load and save screen, whose slot rows show what the slot files hold.
head -n 14 "$scratch/save.keys" >"$scratch/look.keys"
chmod 644 "$scratch"/*.keys

play() { # data home, key script, frames folder or "", frame limit
    "${as_player[@]}" env -i PATH="$prefix/games:/usr/bin:/bin" HOME="$home" XDG_DATA_HOME="$1" \
        ZARVOR_PLATFORM=headless ZARVOR_INPUT="$2" ${3:+ZARVOR_FRAMES="$3"} ZARVOR_MAX_FRAMES="$4" \
        timeout 120 zarvor
}
settings_word() { # settings file, word
    od -An -t d4 -j $((4 * $2)) -N 4 "$1" | tr -d ' '
}

data=$home/data
play "$data" "$scratch/save.keys" "" 2000 || fail "the first installed run failed"
[ -s "$data/zarvor/save/r01.sav" ] || fail "the save slot is not in the data folder"
[ -s "$data/zarvor/zarvor.inf" ] || fail "the settings are not in the data folder"
view_size=16
[ "$(settings_word "$data/zarvor/zarvor.inf" $view_size)" = 3 ] || fail "F11 did not reach the settings"

# The next run reads them: the settings it saves at its exit keep the smaller view, and its load and
# save screen shows the saved slot, unlike the same run with the slot file taken away.
cp -a "$data" "$home/data-empty"
rm "$home/data-empty/zarvor/save/r01.sav"
play "$data" "$scratch/look.keys" "$scratch/frames-saved" 701 || fail "the second installed run failed"
play "$home/data-empty" "$scratch/look.keys" "$scratch/frames-empty" 701 || fail "the run without the slot failed"
! cmp -s "$scratch/frames-saved/frame-000700.png" "$scratch/frames-empty/frame-000700.png" ||
    fail "the second run did not read the save slot"
printf '%s\n' '0 close' >"$scratch/close.keys"
chmod 644 "$scratch/close.keys"
play "$data" "$scratch/close.keys" "" 100 || fail "the third installed run failed"
[ "$(settings_word "$data/zarvor/zarvor.inf" $view_size)" = 3 ] || fail "the next run did not read the settings"

listing >"$scratch/prefix-after"
diff -u "$scratch/prefix-before" "$scratch/prefix-after" || fail "the runs changed files under the prefix"
echo "installed runs wrote:"
(cd "$data" && find . -type f | LC_ALL=C sort)

# The Debian packages of the same build (the program, and the data tree for every architecture),
# and what they hold.
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/package" >/dev/null
for package in "$scratch"/package/zarvor_*.deb "$scratch"/package/zarvor-data_*_all.deb; do
    [ -f "$package" ] || fail "no package $package"
    dpkg-deb --field "$package" Package Version Architecture Depends Recommends
    dpkg-deb --contents "$package" | awk '{print $6}' | grep -v '/$' |
        grep -v '^\./usr/share/games/zarvor/[^/]*/' || true
    echo "and $(dpkg-deb --contents "$package" | grep -c '^-') files in all"
done
