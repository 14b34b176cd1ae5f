#!/usr/bin/env python3
"""orvella-cli on project files that are not a project's (damaged, cut
short, not a file at all): every command refuses them in one line and no
file is written. Also outputs that name one of the project's own files,
blocks that measured nothing, and a recording that could not be written."""
import json
import os
import resource
import signal
import struct
import subprocess
import sys

CLI = sys.argv[1]
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from checks import check, finish, scratch_folder  # noqa: E402

DEVICE = "Demo Analyzer"


def run(*args, timeout=120, **kwargs):
    return subprocess.run([CLI, *args], capture_output=True, timeout=timeout, **kwargs)


def setup_offset(orv):
    """Offset of the field block after the variable-length unit names."""
    pos = 382
    for _ in range(8):
        (length,) = struct.unpack_from("<H", orv, pos)
        pos += 2 + length
    return pos


def patched(data, offset, fmt, value):
    out = bytearray(data)
    struct.pack_into(fmt, out, offset, value)
    return bytes(out)


def one_line(r, what):
    err = r.stderr.decode(errors="replace")
    check(err.count("\n") == 1 and err.startswith("orvella-cli: "), f"{what}: {err!r}")
    return err


scratch_folder()
assert run("new", "rotor").returncode == 0
with open("machine.json", "w") as f:
    f.write('{"rpm": 1800, "sensors": [{"channel": 2, "initial": [0.5, 60.0]}]}')
assert run("simulate", "machine.json", "--project", "rotor", "--blocks", "5",
           "--out", "raw.bin").returncode == 0
assert run("process", "rotor", "--raw", "raw.bin", "--step", "0", "--save").returncode == 0
good = open("rotor.orv", "rb").read()
e = setup_offset(good)

# Each damage, and what the refusal must say about it.
first_name_length = struct.unpack_from("<H", good, 382)[0]
damages = [
    ("block size 0", patched(good, e + 594, "<i", 0), "block size reads 0"),
    ("block size -7", patched(good, e + 594, "<i", -7), "block size reads -7"),
    ("unit names overrun", patched(good, 382, "<H", first_name_length + 4096),
     "unit names run past the set-up"),
    ("cut to 10000 bytes", good[:10000], "10000 bytes long, too short"),
    ("cut to 300 bytes", good[:300], "300 bytes long, too short"),
    ("version lost", patched(good, 0, "<i", 0), "version reads 0.0"),
]
commands = [
    ["dump", "d"],
    ["report", "d"],
    ["export", "d", "--csv", "out.csv"],
    ["process", "d", "--raw", "raw.bin", "--step", "0", "--save"],
    ["acquire", "d", "--fast", "--blocks", "5", "--step", "0", "--save", "--device", DEVICE],
]
for name, data, reason in damages:
    open("d.orv", "wb").write(data)
    for args in commands:
        what = f"{name}: {' '.join(args[:1])}"
        r = run(*args)
        err = one_line(r, what)
        check(r.returncode == 1, f"{what}: exit {r.returncode}")
        check(f"Cannot open {os.path.abspath('d.orv')}: " in err and reason in err,
              f"{what}: {err!r} lacks {reason!r}")
        check(open("d.orv", "rb").read() == data, f"{what}: the file was rewritten")
    check(not os.path.exists("d.pset") and not os.path.exists("d.dpref"),
          f"{name}: companion files were written")

# Something other than a file named like a project.
os.remove("d.orv")
os.mkdir("d.orv")
os.symlink("/dev/zero", "z.orv")
for base, reason in [("d", "it is a folder"), ("z", "it is a device")]:
    for args in (["dump", base], ["process", base, "--raw", "raw.bin", "--save"],
                 ["new", base]):
        what = f"{base}.orv: {args[0]}"
        r = run(*args, timeout=30)
        err = one_line(r, what)
        check(r.returncode == 1, f"{what}: exit {r.returncode}")
        check(reason in err, f"{what}: {err!r} lacks {reason!r}")
check(os.path.isdir("d.orv") and os.listdir("d.orv") == [], "the folder was changed")
check(os.readlink("z.orv") == "/dev/zero", "the link was changed")

# An empty file is no project to report on; `new` does not take it either.
open("empty.orv", "wb").close()
r = run("dump", "empty")
check(r.returncode == 1 and b"it is empty" in r.stderr, f"dump of an empty file: {r.stderr!r}")

# Outputs over any file of the project, whether it exists yet or not.
assert run("report", "rotor").returncode in (0, 1)
for ext in (".orv", ".pset", ".dpref", ".balx"):
    before = {f: open(f, "rb").read() for f in os.listdir(".") if f.startswith("rotor.")}
    for args in (["coefficients", "rotor", "--out", "rotor" + ext],
                 ["export", "rotor", "--csv", "rotor" + ext],
                 ["simulate", "machine.json", "--project", "rotor", "--blocks", "1", "--out",
                  "rotor" + ext],
                 ["record", "rotor", "--device", DEVICE, "--blocks", "1", "--fast", "--out",
                  "rotor" + ext]):
        what = f"{args[0]} over rotor{ext}"
        r = run(*args)
        err = one_line(r, what)
        check(r.returncode == 2, f"{what}: exit {r.returncode}")
        check("is the project" in err, f"{what}: {err!r}")
    after = {f: open(f, "rb").read() for f in os.listdir(".") if f.startswith("rotor.")}
    check(before == after, f"outputs over rotor{ext} changed the project's files")

# Blocks that are all NaN or infinity measured nothing: no stored numbers
# shown as a measurement, and a failure.
block_bytes = 2048 * 8 * 4
for name, value in (("NaN", float("nan")), ("infinity", float("inf"))):
    open("bad.bin", "wb").write(struct.pack("<f", value) * (block_bytes // 4) * 3)
    r = run("process", "rotor", "--raw", "bad.bin", "--step", "0")
    check(r.returncode == 1, f"all-{name} process: exit {r.returncode}")
    check(b"not numbers" in r.stderr, f"all-{name} process says why: {r.stderr!r}")
    lines = [json.loads(line) for line in r.stdout.splitlines()]
    check(len(lines) == 3 and all("amp1x" not in json.dumps(x) for x in lines),
          f"all-{name} process printed numbers: {r.stdout[:300]!r}")


# A recording the disk has no room for leaves no file behind.
def no_room():
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    resource.setrlimit(resource.RLIMIT_FSIZE, (0, 0))


r = run("record", "rotor", "--device", DEVICE, "--blocks", "2", "--fast", "--out", "full.wav",
        preexec_fn=no_room)
check(r.returncode == 1, f"record with no room: exit {r.returncode} {r.stderr!r}")
check(not os.path.exists("full.wav"), "record with no room left a file behind")

finish("cli damaged projects")
