#!/usr/bin/env python3
"""Checks that the program's layers depend one way: every #include of ours in
a folder names a folder that folder may use, every library links only the
libraries of those folders, and no two files (a header with its source
counting as one) include each other, directly or round a circle.

Usage: check_layers.py SOURCE-ROOT
"""
import os
import re
import sys

# What each folder may use besides itself. A folder not listed here is an
# error: a new folder must say where it stands.
ALLOWED = {
    "base": [],
    "platform": ["base"],
    "platform/pim": ["base"],
    "platform/shell": ["base", "platform"],
    "platform/appointment_screens": ["base", "platform", "platform/pim", "platform/shell"],
    "res": [],
    "settings": ["base", "platform", "res"],
    "sync": ["base", "platform", "platform/pim", "settings"],
    "calendar": ["base", "settings"],
    "store": ["base", "platform", "platform/pim", "settings", "calendar", "res"],
    "render": ["base", "platform", "settings", "calendar", "res"],
    "dialogs": ["base", "platform", "platform/shell", "settings", "calendar", "render", "res"],
    "app": ["base", "platform", "platform/pim", "platform/shell", "platform/appointment_screens", "settings", "calendar", "store", "render", "res",
            "dialogs", "sync"],
    "weekview": ["base", "platform", "platform/pim", "platform/shell", "platform/appointment_screens", "settings", "calendar", "store", "render",
                 "res", "dialogs", "app"],
    "program": ["base", "platform", "platform/pim", "platform/shell", "platform/appointment_screens", "settings", "calendar", "store", "render",
                "res", "dialogs", "app", "weekview"],
    "tools": ["base", "platform", "platform/pim", "platform/shell", "platform/appointment_screens", "settings", "calendar", "store", "render", "res",
              "dialogs", "app", "sync"],
}
LIBRARIES = {
    "mvbase": "base", "mvplatform": "platform", "mvpim": "platform/pim", "mvshell": "platform/shell",
    "mvscreens": "platform/appointment_screens",
    "mvres": "res", "mvsettings": "settings", "mvcalendar": "calendar", "mvstore": "store",
    "mvrender": "render", "mvsync": "sync", "mvdialogs": "dialogs", "mvapp": "app", "mvweekview": "weekview",
}
SOURCE = re.compile(r"\.(h|cpp)$")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def folder_of(path):
    """The layer folder of a path relative to the root."""
    parts = path.split("/")
    if parts[0] == "platform" and len(parts) > 2:
        return "platform/" + parts[1]
    return parts[0]


def main():
    root = os.path.abspath(sys.argv[1])
    problems = []
    units = {}  # unit (path without extension) -> set of units it includes
    for top in sorted(ALLOWED):
        base = os.path.join(root, top)
        for dirpath, dirnames, filenames in os.walk(base):
            rel_dir = os.path.relpath(dirpath, root).replace(os.sep, "/")
            if folder_of(rel_dir + "/x") != top:
                continue  # a sub-library of its own is checked as such
            for name in sorted(filenames):
                rel = rel_dir + "/" + name
                if name == "CMakeLists.txt":
                    text = open(os.path.join(dirpath, name), encoding="utf-8").read()
                    for block in re.findall(r"target_link_libraries\s*\(([^)]*)\)", text):
                        for word in block.split()[1:]:
                            used = LIBRARIES.get(word)
                            if used and used != top and used not in ALLOWED[top]:
                                problems.append("%s links %s, a library of %s" % (rel, word, used))
                    continue
                if not SOURCE.search(name):
                    continue
                text = open(os.path.join(dirpath, name), encoding="utf-8").read()
                unit = rel.rsplit(".", 1)[0]
                units.setdefault(unit, set())
                for included in INCLUDE.findall(text):
                    if not os.path.exists(os.path.join(root, included)):
                        continue  # a header of the platform's own
                    used = folder_of(included)
                    if used not in ALLOWED:
                        problems.append("%s includes %s from %s, which has no place among the layers"
                                        % (rel, included, used))
                    elif used != top and used not in ALLOWED[top]:
                        problems.append("%s includes %s: %s may not use %s" % (rel, included, top, used))
                    other = included.rsplit(".", 1)[0]
                    if other != unit:
                        units[unit].add(other)
    for top in os.listdir(root):
        if os.path.isdir(os.path.join(root, top)) and top not in ALLOWED and top not in (
                "build", "cmake", "scripts", "tests", "platform") and not top.startswith("."):
            if any(SOURCE.search(f) for _, _, fs in os.walk(os.path.join(root, top)) for f in fs):
                problems.append("folder %s holds code but has no place among the layers" % top)

    # Circles between files: the strongly connected groups of the include
    # graph (Tarjan's algorithm, without recursion).
    index, low, on_stack, stack, counter = {}, {}, set(), [], [0]
    for start in sorted(units):
        if start in index:
            continue
        work = [(start, iter(sorted(units.get(start, ()))))]
        index[start] = low[start] = counter[0]
        counter[0] += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, edges = work[-1]
            advanced = False
            for nxt in edges:
                if nxt not in units:
                    continue
                if nxt not in index:
                    index[nxt] = low[nxt] = counter[0]
                    counter[0] += 1
                    stack.append(nxt)
                    on_stack.add(nxt)
                    work.append((nxt, iter(sorted(units.get(nxt, ())))))
                    advanced = True
                    break
                if nxt in on_stack:
                    low[node] = min(low[node], index[nxt])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                group = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.append(member)
                    if member == node:
                        break
                if len(group) > 1:
                    problems.append("these files include each other round a circle: " + ", ".join(sorted(group)))

    for problem in problems:
        print(problem)
    print("%d problem(s)" % len(problems))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
