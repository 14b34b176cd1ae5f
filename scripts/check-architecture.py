#!/usr/bin/env python3
"""Checks the dependency rules of ARCHITECTURE.md against the code.

ARCHITECTURE.md holds a table "Who may include whom": one row per folder,
the folders whose headers it may include, and whether it may use Qt. This
script reads that table and fails (exit 1, one line per violation) when

  * a file includes a header of a folder its row does not list,
  * a folder without Qt includes a Qt or QCustomPlot header,
  * a library links one of our libraries from a folder its row does not list,
  * a file includes (or a library links) a folder that the top-level
    CMakeLists.txt adds after its own (an include up the dependency order).

Usage: check-architecture.py [SOURCE_DIR]
"""
import os
import re
import sys

TABLE_HEADING = "## Who may include whom"


def read_table(root):
    """Returns {folder: (set of allowed folders, qt allowed)} from the table."""
    path = os.path.join(root, "ARCHITECTURE.md")
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    try:
        start = next(i for i, l in enumerate(lines) if l.startswith(TABLE_HEADING))
    except StopIteration:
        sys.exit(f"check-architecture: {path} has no section '{TABLE_HEADING}'")
    rules = {}
    for line in lines[start + 1:]:
        if line.startswith("## "):
            break
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if not line.startswith("|") or len(cells) < 3 or set(cells[0]) <= set("-: "):
            continue
        if cells[0] == "folder":
            continue
        folder = cells[0].strip("`")
        allowed = set(re.findall(r"`([^`]+)`", cells[1]))
        qt = cells[2].lower().startswith(("yes", "gui", "widgets"))
        rules[folder] = (allowed, qt)
    if not rules:
        sys.exit(f"check-architecture: the table under '{TABLE_HEADING}' is empty")
    return rules


def folder_of(path, folders):
    """The longest folder of the table that holds path, or None."""
    best = None
    for folder in folders:
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def build_order(root, folders):
    """Position of each folder in the order the top-level CMakeLists.txt adds it."""
    with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as f:
        added = re.findall(r"^\s*add_subdirectory\(\s*([^\s)]+)", f.read(), re.M)
    order = {}
    for position, sub in enumerate(added):
        for folder in folders:
            # A folder added by its parent's CMakeLists.txt (sim/acqlink by
            # sim) comes right after the parent.
            if folder == sub or folder.startswith(sub + "/"):
                order.setdefault(folder, position + (0.5 if folder != sub else 0))
    return order


def sources(root, folder):
    base = os.path.join(root, folder)
    for dirpath, dirnames, filenames in os.walk(base):
        dirnames[:] = [d for d in dirnames if d != "build"]
        for name in filenames:
            if name.endswith((".cpp", ".h")):
                yield os.path.relpath(os.path.join(dirpath, name), root)


QT_INCLUDE = re.compile(r'^\s*#\s*include\s*<(Q[A-Za-z]+(/\w+)?|qcustomplot\.h)>', re.M)
OUR_INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def check(root):
    rules = read_table(root)
    folders = list(rules)
    order = build_order(root, folders)
    problems = []

    def allowed(src, dst):
        return dst == src or dst in rules[src][0]

    def up_the_order(src, dst):
        return dst != src and order.get(dst, -1) > order.get(src, -1)

    targets = {}  # our library name -> folder
    links = []  # (folder, CMakeLists path, target, linked name)
    for folder in folders:
        for path in sources(root, folder):
            if folder_of(path, folders) != folder:
                continue
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                text = f.read()
            if not rules[folder][1]:
                for m in QT_INCLUDE.finditer(text):
                    line = text.count("\n", 0, m.start()) + 1
                    problems.append(f"{path}:{line}: {folder} must not use Qt "
                                    f"(includes <{m.group(1)}>)")
            for m in OUR_INCLUDE.finditer(text):
                dst = folder_of(m.group(1), folders)
                if dst is None:
                    continue
                line = text.count("\n", 0, m.start()) + 1
                if not allowed(folder, dst):
                    problems.append(f"{path}:{line}: {folder} may not include {dst} "
                                    f"(\"{m.group(1)}\")")
                elif up_the_order(folder, dst):
                    problems.append(f"{path}:{line}: {folder} includes {dst}, which is "
                                    f"built after it (\"{m.group(1)}\")")
        cmake = os.path.join(root, folder, "CMakeLists.txt")
        if not os.path.exists(cmake):
            continue
        with open(cmake, encoding="utf-8") as f:
            text = re.sub(r"#.*", "", f.read())
        for m in re.finditer(r"add_library\(\s*([\w-]+)", text):
            targets[m.group(1)] = folder
        for m in re.finditer(r"target_link_libraries\(\s*([\w-]+)([^)]*)\)", text):
            for name in re.findall(r"[\w:-]+", m.group(2)):
                links.append((folder, os.path.relpath(cmake, root), m.group(1), name))
    for folder, cmake, target, name in links:
        dst = targets.get(name)
        if dst is None:
            continue
        if not allowed(folder, dst):
            problems.append(f"{cmake}: {target} ({folder}) may not link {name} ({dst})")
        elif up_the_order(folder, dst):
            problems.append(f"{cmake}: {target} ({folder}) links {name} ({dst}), "
                            f"which is built after it")
    return problems


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    problems = check(root)
    if problems:
        print(f"check-architecture: {len(problems)} place(s) break ARCHITECTURE.md's "
              f"table:", file=sys.stderr)
        for p in problems:
            print("  " + p, file=sys.stderr)
        return 1
    print("check-architecture: every include and link follows ARCHITECTURE.md")
    return 0


if __name__ == "__main__":
    sys.exit(main())
