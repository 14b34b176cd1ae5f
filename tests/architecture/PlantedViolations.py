"""Plants one violation at a time in a copy of the tree's checked folders
and expects check-architecture.py to fail and name the planted place."""
import os
import shutil
import subprocess
import sys

from checks import check, finish, scratch_folder

source = os.path.abspath(sys.argv[1])
script = os.path.join(source, "scripts", "check-architecture.py")


def copy_tree(dest):
    shutil.copy(os.path.join(source, "ARCHITECTURE.md"), dest)
    shutil.copy(os.path.join(source, "CMakeLists.txt"), dest)
    for top in ("model", "balance", "sim", "acquisition", "toolkit", "auxiliary", "config", "runup",
                "weights", "plots", "mainwindow", "cli"):
        shutil.copytree(os.path.join(source, top), os.path.join(dest, top),
                        ignore=shutil.ignore_patterns("build"))


def append(path, text):
    with open(path, "a", encoding="utf-8") as f:
        f.write(text)


def allow_model_to_include_balance(root):
    path = os.path.join(root, "ARCHITECTURE.md")
    with open(path, encoding="utf-8") as f:
        text = f.read()
    with open(path, "w", encoding="utf-8") as f:
        f.write(text.replace("| `model` | | no |", "| `model` | `balance` | no |"))
    append(os.path.join(root, "model", "Planted.h"), '#include "balance/VectorMath.h"\n')


# (what is planted, how, the words the failure must name)
plants = [
    ("a core including a window",
     lambda r: append(os.path.join(r, "weights/core/Planted.cpp"),
                      '#include "weights/ui/frmSolution.h"\n'),
     ["weights/core/Planted.cpp:1", "may not include weights/ui"]),
    ("a core including a sibling core it may not use",
     lambda r: append(os.path.join(r, "acquisition/core/Planted.h"),
                      '#pragma once\n#include "plots/core/PlotGeometry.h"\n'),
     ["acquisition/core/Planted.h:2", "may not include plots/core"]),
    ("a core using Qt",
     lambda r: append(os.path.join(r, "balance/Planted.cpp"), "#include <QString>\n"),
     ["balance/Planted.cpp:1", "must not use Qt"]),
    ("a library linking a window library",
     lambda r: append(os.path.join(r, "config/core/CMakeLists.txt"),
                      "target_link_libraries(orvella_config PUBLIC orvella_weights_ui)\n"),
     ["config/core/CMakeLists.txt", "may not link orvella_weights_ui"]),
    ("an include up the build order, even where the table allows it",
     allow_model_to_include_balance,
     ["model/Planted.h:1", "built after it"]),
]

scratch = scratch_folder()
clean = os.path.join(scratch, "clean")
os.mkdir(clean)
copy_tree(clean)
result = subprocess.run([sys.executable, script, clean], capture_output=True, text=True)
check(result.returncode == 0, f"the unchanged copy passes: {result.stderr}")

for number, (what, plant, words) in enumerate(plants):
    root = os.path.join(scratch, f"plant{number}")
    shutil.copytree(clean, root)
    plant(root)
    result = subprocess.run([sys.executable, script, root], capture_output=True, text=True)
    check(result.returncode == 1, f"{what}: exit {result.returncode}")
    for word in words:
        check(word in result.stderr, f"{what}: '{word}' not in {result.stderr!r}")

finish("check_architecture_plants")
