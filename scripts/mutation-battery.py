#!/usr/bin/env python3
"""Damaged copies of a good project against orvella-cli.

    scripts/mutation-battery.py CLI [N] [SEED]     (default 200 copies, seed 1)

Makes a project with an initial, a trial and a trim run and a trial weight,
then N mutated copies of its file (bit flips in the set-up and the run
data, flips of a unit name's length, flips anywhere, truncations). On each
it runs `dump`, `report` and `process --save` (a new initial run) and counts
the inputs, the refusals, the saves and the runs lost: a save after which a
run or trial weight the file held before reads as zero."""
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile

CLI = os.path.abspath(sys.argv[1])
N = int(sys.argv[2]) if len(sys.argv) > 2 else 200
SEED = int(sys.argv[3]) if len(sys.argv) > 3 else 1

RUN_DATA = 8192
SLOTS = {1: "trial run", 2: "trim run"}  # slot 0 is the one process --save rewrites


def run(*args):
    return subprocess.run([CLI, *args], capture_output=True, timeout=300)


def kept(data):
    """What a save must not lose: the results of the trial and trim runs and
    the trial weights of plane 1, as raw bytes."""
    def at(offset, size):
        chunk = data[offset:offset + size]
        return chunk + bytes(size - len(chunk))
    parts = {name: at(RUN_DATA + 772 + 548 * k, 4 + 3 * 32) for k, name in SLOTS.items()}
    parts["trial weight"] = at(RUN_DATA + 6252 + 2, 80)
    return parts


def mutate(good, rng):
    data = bytearray(good)
    kind = rng.choice(["setup", "setup", "run data", "unit name length", "anywhere", "truncate"])
    if kind == "truncate":
        return kind, bytes(data[:rng.randrange(1, len(data))])
    if kind == "unit name length":
        # One of the eight length prefixes, found by walking them.
        pos, prefixes = 382, []
        for _ in range(8):
            prefixes.append(pos)
            pos += 2 + struct.unpack_from("<H", data, pos)[0]
        at = rng.choice(prefixes) + rng.randrange(2)
        data[at] ^= 1 << rng.randrange(8)
        return kind, bytes(data)
    low, high = {"setup": (0, RUN_DATA), "run data": (RUN_DATA, RUN_DATA + 7348),
                 "anywhere": (0, len(data))}[kind]
    for _ in range(rng.choice([1, 1, 1, 2, 4])):
        data[rng.randrange(low, high)] ^= 1 << rng.randrange(8)
    return kind, bytes(data)


def main():
    rng = random.Random(SEED)
    work = tempfile.mkdtemp(prefix="orvella-battery-")
    os.environ["XDG_DATA_HOME"] = os.path.join(work, "data")
    os.chdir(work)
    try:
        assert run("new", "good").returncode == 0
        with open("machine.json", "w") as f:
            f.write('{"rpm": 1800, "sensors": [{"channel": 2, "initial": [0.5, 60.0],'
                    ' "influence": [[0.01, 120.0]]}]}')
        assert run("simulate", "machine.json", "--project", "good", "--blocks", "5",
                   "--out", "raw.bin").returncode == 0
        for step in (0, 2, 4):  # initial, trial and trim runs of one plane
            r = run("process", "good", "--raw", "raw.bin", "--step", str(step), "--save")
            assert r.returncode == 0, r.stderr
        good = bytearray(open("good.orv", "rb").read())
        struct.pack_into("<ff", good, RUN_DATA + 6252 + 2, 10.0, 0.0)  # weight 10 at 0 deg
        good = bytes(good)
        assert all(any(v) for v in kept(good).values())

        counts = dict(inputs=0, refused=0, saves=0, runs_lost=0)
        by_kind = {}
        exits = {"dump": {}, "report": {}, "process --save": {}}
        for i in range(N):
            kind, data = mutate(good, rng)
            for ext in (".pset", ".dpref"):
                shutil.copyfile("good" + ext, "m" + ext)
            open("m.orv", "wb").write(data)
            counts["inputs"] += 1
            k = by_kind.setdefault(kind, dict(inputs=0, refused=0, saves=0, runs_lost=0))
            k["inputs"] += 1
            refused = False
            for name, args in (("dump", ["dump", "m"]), ("report", ["report", "m"]),
                               ("process --save",
                                ["process", "m", "--raw", "raw.bin", "--step", "0", "--save"])):
                before = open("m.orv", "rb").read()
                r = run(*args)
                exits[name][r.returncode] = exits[name].get(r.returncode, 0) + 1
                if b"Cannot open" in r.stderr:
                    refused = True
                    if open("m.orv", "rb").read() != before:
                        print(f"input {i} ({kind}): {name} refused the file but changed it")
                if name == "process --save" and r.returncode == 0:
                    counts["saves"] += 1
                    k["saves"] += 1
                    after = kept(open("m.orv", "rb").read())
                    lost = [part for part, value in kept(before).items()
                            if any(value) and not any(after[part])]
                    if lost:
                        counts["runs_lost"] += 1
                        k["runs_lost"] += 1
                        print(f"input {i} ({kind}): the save lost {', '.join(lost)}")
            if refused:
                counts["refused"] += 1
                k["refused"] += 1
        print(f"seed {SEED}: " + ", ".join(f"{v} {n.replace('_', ' ')}" for n, v in counts.items()))
        for kind, k in sorted(by_kind.items()):
            print(f"  {kind:17s} " + ", ".join(f"{v} {n.replace('_', ' ')}" for n, v in k.items()))
        for name, codes in exits.items():
            print(f"  exit codes of {name}: " +
                  ", ".join(f"{c}: {n}" for c, n in sorted(codes.items())))
        return 1 if counts["runs_lost"] else 0
    finally:
        os.chdir("/")
        shutil.rmtree(work, ignore_errors=True)


sys.exit(main())
