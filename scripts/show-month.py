#!/usr/bin/env python3
"""Prints the month grid that `mvtool month` gives as JSON (read from standard input)."""
import json
import sys

grid = json.load(sys.stdin)
names = "日月火水木金土"
cells = grid["cells"]
print(("%d年%d月" % (grid["year"], grid["month"])).center(24))
print(" ".join(" " + names[c["weekday"]] for c in cells[:7]))
for row in range(6):
    line = []
    for c in cells[row * 7:row * 7 + 7]:
        if c["kind"] != 1:
            line.append("   ")
        else:
            mark = "*" if c["today"] else ("+" if c["holiday"] else " ")
            line.append("%2d%s" % (c["day"], mark))
    print(" ".join(line).rstrip())
print("(* 今日  + 祝日)")
