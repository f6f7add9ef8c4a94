#!/usr/bin/env python3
"""Checks that the program's layers depend one way, as the table of the
layers (layers.txt at the root) says: every #include of ours in a folder
names a folder that folder may use, every library links only the libraries
of those folders, the table itself puts each folder above every folder that
uses it, and no two files (a header with its source counting as one) include
each other, directly or round a circle.

Usage: check_layers.py SOURCE-ROOT
"""
import os
import re
import sys

TABLE = "layers.txt"


def read_table(root, problems):
    """The table's folders, lowest first, as (folder, library or None, the
    folders it may use); what is wrong with the table itself goes to
    `problems`."""
    rows = []
    for number, line in enumerate(open(os.path.join(root, TABLE), encoding="utf-8"), 1):
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        words = line.split()
        if line[0].isspace():
            if rows:
                rows[-1][2].extend(w for w in words if w != "-")
            else:
                problems.append("%s:%d goes on from no line" % (TABLE, number))
            continue
        if len(words) < 3:
            problems.append("%s:%d needs a folder, its library (or -) and what it may use (or -)" % (TABLE, number))
            continue
        folder, library = words[0], words[1]
        rows.append((folder, None if library == "-" else library, [w for w in words[2:] if w != "-"]))
    folders = [row[0] for row in rows]
    above = set()
    for folder, _, uses in rows:
        if folder in above:
            problems.append("%s names %s twice" % (TABLE, folder))
        if not os.path.isdir(os.path.join(root, folder)):
            problems.append("%s names %s, which is no folder" % (TABLE, folder))
        for used in uses:
            if used not in folders:
                problems.append("%s: %s may use %s, which is no layer" % (TABLE, folder, used))
            elif used not in above:
                problems.append("%s: %s may use %s, which is not above it (layers round a circle)"
                                % (TABLE, folder, used))
        above.add(folder)
    return rows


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
    rows = read_table(root, problems)
    allowed = {folder: uses for folder, _, uses in rows}
    libraries = {library: folder for folder, library, _ in rows if library}
    units = {}  # unit (path without extension) -> set of units it includes
    for top in sorted(allowed):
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
                            used = libraries.get(word)
                            if used and used != top and used not in allowed[top]:
                                problems.append("%s links %s, a library of %s, which %s may not use"
                                                % (rel, word, used, top))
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
                    if used not in allowed:
                        problems.append("%s includes %s from %s, which has no place among the layers"
                                        % (rel, included, used))
                    elif used != top and used not in allowed[top]:
                        problems.append("%s includes %s: %s may not use %s" % (rel, included, top, used))
                    other = included.rsplit(".", 1)[0]
                    if other != unit:
                        units[unit].add(other)
    for top in os.listdir(root):
        if os.path.isdir(os.path.join(root, top)) and top not in allowed and top not in (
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
