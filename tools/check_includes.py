#!/usr/bin/env python3
"""Checks the include graph of the game and platform code.

Fails on an include circle between files, on a circle between modules (a header and its .cpp
taken as one node), except the module circles listed in KNOWN, which are still to be taken apart, and
on an include of a folder of a higher layer than the including file's (LEVEL), except those listed in
KNOWN_UPWARD, and on an include that breaks a rule of the platform's folders (FOLDER_RULES). Run from
anywhere:
python3 tools/check_includes.py [SOURCE_DIR]
"""
import os
import re
import sys

FOLDERS = ("platform", "core", "shell", "data", "race", "raster", "scene", "frontend", "net")
# Modules that still include each other; a circle that is not one of these (or part of one) fails.
KNOWN = []
# The layers, bottom up: a folder includes only folders of a lower level, or of its own level.
LEVEL = {
    "platform": 0,
    "core": 1,
    "data": 2,
    "raster": 2,
    "race": 3,
    "scene": 4,
    "frontend": 5,
    "net": 5,
    "shell": 6,
}
# Upward includes still to be taken apart.
KNOWN_UPWARD = set()
ENTRY = {"shell/main.cpp"}  # the process entry, which picks the backend and calls the game's WinMain
# The platform's folders: the leaf helpers in platform/ itself, the system's seam in platform/os/
# (its two backends in platform/os/sdl/ and platform/os/headless/) and the emulated devices in
# platform/devices/. Each rule: files matching the first pattern include nothing matching the
# second; the first rule an include breaks is reported.
FOLDER_RULES = [
    (r"^platform/[^/]+$", r"^platform/(os|devices)/", "a leaf helper includes another platform folder"),
    (r"^platform/devices/", r"^platform/os/(sdl|headless)/", "a device includes a backend"),
    (r"^(?!platform/os/sdl/)", r"^platform/os/sdl/", "only the SDL backend and the process entry include it"),
    (r"^(?!platform/os/headless/)", r"^platform/os/headless/",
     "only the headless backend and the process entry include it"),
]
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def sources(root):
    out = []
    for folder in FOLDERS:
        for base, _, names in os.walk(os.path.join(root, folder)):
            for n in names:
                if n.endswith((".cpp", ".h")):
                    out.append(os.path.relpath(os.path.join(base, n), root).replace(os.sep, "/"))
    return sorted(out)


def graph(root, files, node):
    known = set(files)
    g = {}
    for f in files:
        with open(os.path.join(root, f), encoding="utf-8", errors="replace") as text:
            for line in text:
                m = INCLUDE.match(line)
                if m and m.group(1) in known and node(f) != node(m.group(1)):
                    g.setdefault(node(f), set()).add(node(m.group(1)))
        g.setdefault(node(f), set())
    return g


def circles(g):
    """Strongly connected components of more than one node (iterative Tarjan)."""
    index, low, on, stack, out, counter = {}, {}, set(), [], [], [0]
    for start in sorted(g):
        if start in index:
            continue
        work = [(start, iter(sorted(g[start])))]
        index[start] = low[start] = counter[0]
        counter[0] += 1
        stack.append(start)
        on.add(start)
        while work:
            v, it = work[-1]
            advanced = False
            for w in it:
                if w not in index:
                    index[w] = low[w] = counter[0]
                    counter[0] += 1
                    stack.append(w)
                    on.add(w)
                    work.append((w, iter(sorted(g[w]))))
                    advanced = True
                    break
                if w in on:
                    low[v] = min(low[v], index[w])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[v])
            if low[v] == index[v]:
                comp = []
                while True:
                    w = stack.pop()
                    on.discard(w)
                    comp.append(w)
                    if w == v:
                        break
                if len(comp) > 1:
                    out.append(sorted(comp))
    return out


def folder_rules(root, files):
    """Includes that break a rule of the platform's folders, with the rule's words."""
    out = []
    for f in files:
        if f in ENTRY:
            continue
        with open(os.path.join(root, f), encoding="utf-8", errors="replace") as text:
            for line in text:
                m = INCLUDE.match(line)
                if not m:
                    continue
                for source, target, words in FOLDER_RULES:
                    if re.match(source, f) and re.match(target, m.group(1)):
                        out.append((f, m.group(1), words))
                        break
    return out


def upward(root, files):
    """Includes of a folder of a higher level than the including file's."""
    out = []
    for f in files:
        folder = f.split("/")[0]
        with open(os.path.join(root, f), encoding="utf-8", errors="replace") as text:
            for line in text:
                m = INCLUDE.match(line)
                if not m or "/" not in m.group(1):
                    continue
                target = m.group(1).split("/")[0]
                if target in LEVEL and LEVEL[target] > LEVEL[folder]:
                    out.append((f, m.group(1)))
    return out


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    files = sources(root)
    failed = False
    for c in circles(graph(root, files, lambda f: f)):
        print("include circle between files:", " ".join(c))
        failed = True
    for c in circles(graph(root, files, lambda f: os.path.splitext(f)[0])):
        if any(set(c) <= known for known in KNOWN):
            print("known, still to be taken apart:", " ".join(c))
        else:
            print("include circle between modules:", " ".join(c))
            failed = True
    for f, inc in upward(root, files):
        if (f, inc) in KNOWN_UPWARD:
            print("known upward include, still to be taken apart:", f, "->", inc)
            continue
        print("include from a lower layer upward:", f, "->", inc)
        failed = True
    for f, inc, words in folder_rules(root, files):
        print("include across the platform's folders:", f, "->", inc + ":", words)
        failed = True
    print("include graph checked:", len(files), "files")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
