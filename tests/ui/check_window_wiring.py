#!/usr/bin/env python3
"""The windows stay apart: only Windows.cpp knows them all.

Fails when a window's unit includes another window's header or names another
window's global reference, when anything but the wiring and main() includes
ui/Windows.h, or when the includes among src/ui form a circle."""

import pathlib
import re
import sys

src = pathlib.Path(sys.argv[1]) / "src"
ui = src / "ui"
windows = {"Unit1", "Unit2", "Unit3", "Unit4", "Unit5", "Unit6", "Unit7",
           "FindWindow", "IssuePreviewWindow", "RateCardDialog", "IssueCostWindow",
           "IssuePagesWindow", "ImportWindow", "IntakeWindow", "OrderReportsWindow",
           "RenewalWindow"}
globals_ = ["Form1", "AboutBox", "AboutBox1", "OKBottomDlg", "Form5",
            "AboutBox2", "AboutBox3", "FindWindow1", "RateCardDialog1",
            "IssueCostWindow1", "ImportWindow1"]
include = re.compile(r'^\s*#\s*include\s+"ui/(\w+)\.h"', re.M)
problems = []


def code_of(path):
    text = path.read_text(encoding="utf-8")
    text = re.sub(r"//[^\n]*", "", text)
    text = re.sub(r'"(?:\\.|[^"\\\n])*"', '""', text)  # string literals
    return text


graph = {}
for path in sorted(ui.glob("*.[ch]*")):
    unit = path.stem
    text = path.read_text(encoding="utf-8")
    included = set(include.findall(text)) - {unit}
    graph.setdefault(unit, set()).update(included)
    if unit == "Windows":
        continue
    if "Windows" in included:
        problems.append(f"{path.name} includes ui/Windows.h")
    if unit in windows:
        for other in sorted(included & windows):
            problems.append(f"{path.name} includes the window ui/{other}.h")
        code = code_of(path)
        for name in globals_:
            if re.search(rf"(?<![\w.>:]){name}\b", code):
                problems.append(f"{path.name} refers to {name}")

for path in sorted(src.rglob("*.[ch]*")):
    if path.parent in (ui, src / "app"):
        continue
    if "Windows" in include.findall(path.read_text(encoding="utf-8")):
        problems.append(f"{path.relative_to(src)} includes ui/Windows.h")

# A circle: some unit reaches itself through the includes.
state = {}


def visit(unit, trail):
    state[unit] = "open"
    for nxt in sorted(graph.get(unit, ())):
        if state.get(nxt) == "open":
            problems.append("includes in a circle: " + " -> ".join(trail + [unit, nxt]))
        elif nxt not in state:
            visit(nxt, trail + [unit])
    state[unit] = "done"


for unit in sorted(graph):
    if unit not in state:
        visit(unit, [])

for problem in problems:
    print(problem)
sys.exit(1 if problems else 0)
