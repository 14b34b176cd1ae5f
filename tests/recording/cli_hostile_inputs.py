#!/usr/bin/env python3
"""orvella-cli against hostile inputs: corrupted stored values, raw blocks
that are not numbers, bad argument values, outputs that name an input."""
import json
import math
import os
import struct
import subprocess
import sys

CLI = sys.argv[1]
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from checks import check, finish, scratch_folder  # noqa: E402


def run(*args, timeout=120):
    return subprocess.run([CLI, *args], capture_output=True, timeout=timeout)


def setup_offset(orv):
    """Offset of the field block after the variable-length unit names."""
    pos = 382
    for _ in range(8):
        (length,) = struct.unpack_from("<H", orv, pos)
        pos += 2 + length
    return pos


def patch(path, offset_from_e, fmt, value):
    data = bytearray(open(path, "rb").read())
    struct.pack_into(fmt, data, setup_offset(data) + offset_from_e, value)
    open(path, "wb").write(data)


def dump(project):
    r = run("dump", project)
    assert r.returncode == 0, r.stderr
    return json.loads(r.stdout)


def stored_numbers_finite(project):
    runs = dump(project)["RunData"]["Results"]
    return all(
        isinstance(v, (int, float)) and math.isfinite(v)
        for r in runs
        for key in ("Amp1x", "Phase1x", "Overall")
        for v in r[key]
    )


scratch_folder()
assert run("new", "rotor").returncode == 0
with open("machine.json", "w") as f:
    f.write('{"rpm": 1800, "sensors": [{"channel": 2, "initial": [0.5, 60.0]}]}')
assert run("simulate", "machine.json", "--project", "rotor", "--blocks", "5",
           "--out", "raw.bin").returncode == 0
clean = open("rotor.orv", "rb").read()

# Stored values outside their lists or ranges are repaired on load: the
# cycle runs with the new-project value (FFTWindow 1, AnalysisRate 1000).
corruptions = [
    ("FFTWindow -1", 606, "<h", -1, "FFTWindow", 1),
    ("FFTWindow 7", 606, "<h", 7, "FFTWindow", 1),
    ("FFTWindow 32767", 606, "<h", 32767, "FFTWindow", 1),
    ("AnalysisRate 7.3e137", 598, "<d", 7.3e137, "AnalysisRate", 1000),
    ("AnalysisRate 1e300", 598, "<d", 1e300, "AnalysisRate", 1000),
    ("AnalysisRate 1e-300", 598, "<d", 1e-300, "AnalysisRate", 1000),
    ("AnalysisRate NaN", 598, "<d", float("nan"), "AnalysisRate", 1000),
]
for name, offset, fmt, value, field, repaired in corruptions:
    open("rotor.orv", "wb").write(clean)
    patch("rotor.orv", offset, fmt, value)
    r = run("process", "rotor", "--raw", "raw.bin", "--step", "0")
    check(r.returncode == 0, f"{name}: process exit {r.returncode}: {r.stderr[-300:]!r}")
    if r.returncode == 0:
        last = json.loads(r.stdout.splitlines()[-1])
        check(abs(last["rpm"] - 1800) < 1, f"{name}: rpm {last['rpm']}")
    got = dump("rotor")["ProjectSetup"]["Analyzer"][field]
    check(got == repaired, f"{name}: dump shows {field} {got}")
open("rotor.orv", "wb").write(clean)
patch("rotor.orv", 606, "<h", -1)
r = run("acquire", "rotor", "--fast", "--blocks", "1", "--device", "Demo Analyzer")
check(r.returncode == 0, f"acquire with FFTWindow -1: exit {r.returncode} {r.stderr[-300:]!r}")
open("rotor.orv", "wb").write(clean)

# Raw blocks holding NaN never reach a stored run: all-NaN blocks refuse
# --save; one NaN block among good ones is left out of the average.
block_bytes = 2048 * 8 * 4
raw = open("raw.bin", "rb").read()
nan_block = bytearray(raw[:block_bytes])
struct.pack_into("<f", nan_block, (2048 + 100) * 4, float("nan"))  # channel 2
open("nan.bin", "wb").write(bytes(nan_block) * 5)
r = run("process", "rotor", "--raw", "nan.bin", "--step", "0", "--save")
check(r.returncode == 1, f"all-NaN --save: exit {r.returncode}")
check(b"not numbers" in r.stderr, f"all-NaN --save says why: {r.stderr!r}")
check(stored_numbers_finite("rotor"), "all-NaN --save stored a NaN")
open("mixed.bin", "wb").write(raw + bytes(nan_block))
r = run("process", "rotor", "--raw", "mixed.bin", "--step", "0", "--save")
check(r.returncode == 0, f"mixed --save: exit {r.returncode} {r.stderr!r}")
check(stored_numbers_finite("rotor"), "mixed --save stored a NaN")
check(abs(dump("rotor")["RunData"]["Results"][0]["Amp1x"][1] - 10.87) < 0.1,
      "mixed --save: the good blocks' 1x")
open("rotor.orv", "wb").write(clean)

# Errors: one line naming the tool, what was wrong and the value; exit 2
# for a bad argument, 1 for a bad input.
os.mkdir("folder")
os.symlink("rotor.orv", "alias.bin")
machine_before = open("machine.json", "rb").read()
errors = [
    (["process", "rotor", "--raw", "raw.bin", "--step", "-1"], 2,
     '--step: must be a whole number 0 or more, not "-1"'),
    (["process", "rotor", "--raw", "raw.bin", "--step", "abc"], 2,
     '--step: must be a whole number 0 or more, not "abc"'),
    (["process", "rotor", "--raw", "raw.bin", "--step", "99999999999"], 2,
     '--step: must be a whole number 0 to 2147483647, not "99999999999"'),
    (["acquire", "rotor", "--blocks", "0"], 2,
     '--blocks: must be a whole number 1 or more, not "0"'),
    (["simulate", "machine.json", "--project", "rotor", "--blocks", "0", "--out", "x.bin"], 2,
     '--blocks: must be a whole number 1 or more, not "0"'),
    (["toolkit", "drill", "--material", "7"], 2,
     '--material: must be a whole number 0 to 4, not "7"'),
    (["process", "", "--raw", "raw.bin"], 2, "PATH: the project path is empty"),
    (["dump", ""], 2, "PATH: the project path is empty"),
    (["new", "folder/"], 2, 'PATH: "folder/" names a folder, not a project'),
    (["new", "folder/.orv"], 2, 'PATH: "folder/.orv" names a folder, not a project'),
    (["process", "rotor", "--raw", "folder"], 1, "--raw: folder is a folder, not a file"),
    (["simulate", "folder", "--project", "rotor", "--blocks", "1", "--out", "x.bin"], 1,
     "MACHINE: folder is a folder, not a file"),
    (["simulate", "machine.json", "--project", "rotor", "--blocks", "1", "--out",
      "machine.json"], 2, "--out: machine.json is MACHINE machine.json"),
    (["simulate", "machine.json", "--project", "rotor", "--blocks", "1", "--out",
      "folder/../rotor.orv"], 2, "--out: folder/../rotor.orv is the project"),
    (["simulate", "machine.json", "--project", "rotor", "--blocks", "1", "--out",
      "alias.bin"], 2, "--out: alias.bin is the project"),
    # Fails at the first block, not after computing all of them.
    (["simulate", "machine.json", "--project", "rotor", "--blocks", "100000000", "--out",
      "/dev/full"], 1, "cannot write /dev/full: No space left on device"),
]
for args, code, text in errors:
    r = run(*args, timeout=60)
    err = r.stderr.decode(errors="replace")
    what = " ".join(args)
    check(r.returncode == code, f"{what}: exit {r.returncode}, wanted {code}")
    check(err.count("\n") == 1 and err.startswith("orvella-cli: "), f"{what}: {err!r}")
    check(text in err, f"{what}: {err!r} lacks {text!r}")
    check(len(err) < 200, f"{what}: {len(err)} characters")
check(os.listdir("folder") == [], f"hidden files in folder: {os.listdir('folder')}")
check(open("machine.json", "rb").read() == machine_before, "machine file overwritten")
check(open("rotor.orv", "rb").read() == clean, "project overwritten")

# A project whose path is not UTF-8 dumps with replacement characters.
name = os.fsdecode(b"r\xe9sum\xe9")
assert run("new", name).returncode == 0
r = run("dump", name)
check(r.returncode == 0, f"dump of a non-UTF-8 path: {r.stderr!r}")
if r.returncode == 0:
    check("\ufffd" in json.loads(r.stdout)["ProjectPath"], "replacement characters")

finish("cli hostile inputs")
