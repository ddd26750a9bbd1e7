#!/usr/bin/env python3
"""Lists the game's globals for the subsystem state hashes of the tests.

Reads the game folders' headers for every global: the names of the members of a subsystem's state
objects (inline constexpr auto& Name = object.Name;) and the other extern variables (the constant
tables, and the built-in models and save slot buffers listed in KEPT). Writes tests/support/state_globals.inc: the headers' includes and one row of the table
kStateGlobals (subsystem folder, name, address, size) a global, which tests/support/state_hash.cpp
hashes per subsystem. With --check it writes nothing and fails when the file is not what the
headers give (a global added without its entry), or when a folder whose state lives in state
objects declares a variable outside them (a global whose start value a reset would not know).
Run from anywhere: python3 tools/state_globals.py [--check] [SOURCE_DIR]
"""
import os
import re
import sys

FOLDERS = ("core", "shell", "data", "race", "raster", "scene", "frontend", "net")
OUTPUT = "tests/support/state_globals.inc"
EXTERN = re.compile(r"^\s*extern\s+(?!\"C\")(.*)$")
# A name the game gives a member of a state object.
MEMBER = re.compile(r"^\s*inline\s+constexpr\s+auto\s*&\s*(\w+)\s*=\s*\w+\.")
# A state object: a struct of one lifetime, its members named by the references above.
STATE_OBJECT = re.compile(r"^\s*extern\s+\w+\s+[a-z]\w*State\s*;")
# Folders whose every global lives in state objects.
GATHERED = ("shell",)
# Kept across resets on purpose: the save slots' buffers, the built-in models (a reset clears
# only their pages and the balloon's drawn fields).
KEPT = ("SaveSlotBuffers", "EmeraldModelVertices", "EmeraldModelPolygons", "BalloonModelVertices",
        "BalloonModelPolygons")
GATHERED_FILES = (
    "core/app_state.h",
    "core/batch_state.h",
    "core/cd_state.h",
    "core/core_state.h",
    "core/framework_state.h",
    "core/frontend_words.h",
    "core/machine_state.h",
    "core/pad_state.h",
    "core/pause_state.h",
    "core/screen_state.h",
    "core/settings_state.h",
    "core/sound_state.h",
    "core/tpage_state.h",
    "data/data_state.h",
    "frontend/frontend_state.h",
    "net/net_state.h",
    "race/anim_state.h",
    "race/camera_state.h",
    "race/collision_state.h",
    "race/computer_state.h",
    "race/net_game.h",
    "race/object_state.h",
    "race/particle_state.h",
    "race/race_state.h",
    "race/racer_state.h",
    "raster/polygon_tables.h",
    "raster/raster_state.h",
    "scene/scene_state.h",
)


def split_top(text):
    """Splits a declaration at the commas outside <>, () and []."""
    parts, depth, cur = [], 0, ""
    for ch in text:
        if ch in "<([":
            depth += 1
        elif ch in ">)]":
            depth -= 1
        if ch == "," and depth == 0:
            parts.append(cur)
            cur = ""
        else:
            cur += ch
    parts.append(cur)
    return parts


def declared_names(decl):
    decl = decl.split("//")[0].strip().rstrip(";").strip()
    if "=" in decl:
        decl = decl.split("=")[0]
    m = re.search(r"\(\s*\*\s*(\w+)\s*\)", decl)  # a function pointer
    if m:
        return [m.group(1)]
    names = []
    for part in split_top(decl):
        part = re.sub(r"\[[^\]]*\]", "", part).strip()
        m = re.search(r"(\w+)\s*$", part)
        if m:
            names.append(m.group(1))
    return names


def entries(root, strays=None):
    out = []
    for folder in FOLDERS:
        for base, _, files in sorted(os.walk(os.path.join(root, folder))):
            for n in sorted(files):
                if not n.endswith(".h"):
                    continue
                path = os.path.relpath(os.path.join(base, n), root).replace(os.sep, "/")
                with open(os.path.join(root, path), encoding="utf-8") as text:
                    gathered = folder in GATHERED or path in GATHERED_FILES
                    for line in text:
                        m = MEMBER.match(line)
                        if m:
                            out.append((folder, path, m.group(1)))
                            continue
                        if STATE_OBJECT.match(line):
                            continue
                        m = EXTERN.match(line)
                        decl = m.group(1).split("//")[0] if m else ""
                        constant = (decl.startswith("const ") and "*" not in decl) or "* const" in decl
                        kept = any(k in decl for k in KEPT)
                        if m and gathered and strays is not None and not constant and not kept:
                            strays.append(path + ": " + line.strip())
                        if m and "(" not in m.group(1).split("//")[0].replace("(*", ""):
                            for name in declared_names(m.group(1)):
                                out.append((folder, path, name))
                        elif m and "(*" in m.group(1):
                            for name in declared_names(m.group(1)):
                                out.append((folder, path, name))
    return out


def render(items):
    lines = ["// Written by tools/state_globals.py from the game's headers: every global, by subsystem.",
             "// clang-format off"]
    lines += ['#include "%s"' % h for h in sorted({path for _, path, _ in items})]
    lines.append("static const StateGlobal kStateGlobals[] = {")
    lines += ['    {"%s", "%s", &%s, sizeof %s},' % (folder, name, name, name) for folder, _, name in items]
    lines.append("};")
    lines.append("// clang-format on")
    return "\n".join(lines) + "\n"


def main():
    args = [a for a in sys.argv[1:] if a != "--check"]
    root = args[0] if args else os.path.join(os.path.dirname(__file__), "..")
    strays = []
    text = render(entries(root, strays))
    path = os.path.join(root, OUTPUT)
    if "--check" in sys.argv:
        for stray in strays:
            print("a global outside its subsystem's state objects:", stray)
        if strays:
            return 1
        old = open(path, encoding="utf-8").read() if os.path.exists(path) else ""
        if old != text:
            print(OUTPUT, "does not list the globals the headers declare: run tools/state_globals.py")
            return 1
        print("state globals listed:", text.count("sizeof"))
        return 0
    with open(path, "w", encoding="utf-8") as out:
        out.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
