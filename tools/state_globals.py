#!/usr/bin/env python3
"""Lists the game's globals for the subsystem state hashes of the tests.

Reads every extern variable declared in the game folders' headers and writes
tests/support/state_globals.inc: the headers' includes and one row of the table kStateGlobals
(subsystem folder, name, address, size) a global, which tests/support/state_hash.cpp hashes per
subsystem. With --check it writes nothing and fails when the
file is not what the headers give (a global added without its entry). Run from anywhere:
python3 tools/state_globals.py [--check] [SOURCE_DIR]
"""
import os
import re
import sys

FOLDERS = ("core", "shell", "data", "race", "raster", "scene", "frontend", "net")
OUTPUT = "tests/support/state_globals.inc"
EXTERN = re.compile(r"^\s*extern\s+(?!\"C\")(.*)$")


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


def entries(root):
    out = []
    for folder in FOLDERS:
        for base, _, files in sorted(os.walk(os.path.join(root, folder))):
            for n in sorted(files):
                if not n.endswith(".h"):
                    continue
                path = os.path.relpath(os.path.join(base, n), root).replace(os.sep, "/")
                with open(os.path.join(root, path), encoding="utf-8") as text:
                    for line in text:
                        m = EXTERN.match(line)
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
    text = render(entries(root))
    path = os.path.join(root, OUTPUT)
    if "--check" in sys.argv:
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
