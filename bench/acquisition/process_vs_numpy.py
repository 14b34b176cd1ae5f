#!/usr/bin/env python3
"""Runs `orvella-cli process` and the numpy peer (process_numpy.py) side by
side over the same simulated raw files and prints CPU time and peak memory
of each, their ratios and how closely their outputs agree.

    process_vs_numpy.py BUILD_DIR [--runs R] [--before OLD_ORVELLA_CLI]

Started by bench/process-vs-numpy.sh, which installs and builds what it
needs. --before adds a third contender, an older orvella-cli, for
before/after figures in the same run.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

# Scenarios: (name, block size, sensors, blocks, with numpy).
SCENARIOS = [
    ("2500 blocks of 2048, 7 sensors", 2048, 7, 2500, True),
    ("20000 blocks of 512, 7 sensors", 512, 7, 20000, True),
]


def machine(sensors):
    return {
        "rpm": 1800.0, "rpm_jitter": 2.0, "seed": 1,
        "tach": {"pulses_per_rev": 1, "pulse_volts": -5.0, "width_rev": 0.05,
                 "edge_samples": 6, "noise_volts": 0.01},
        "sensors": [{"channel": ch, "initial": [0.5, 30.0 * ch], "influence": [[0.01, 120.0]],
                     "runout": [0.0, 0.0], "second": [0.05, 10.0], "dc_volts": 0.02,
                     "noise": 0.01} for ch in range(2, 2 + sensors)],
        "weights": [[]],
    }


def measure(argv, out_path, env=None):
    """CPU seconds (user + system) and peak resident MiB of one run."""
    with open(out_path, "wb") as out:
        proc = subprocess.Popen(argv, stdout=out, env=env)
        _, status, usage = os.wait4(proc.pid, 0)
    if status != 0:
        sys.exit("failed: " + " ".join(argv))
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0


def agreement(ours, peer):
    """Largest differences between the two outputs, past the first average."""
    worst_amp = worst_ov = worst_phase = worst_rpm = 0.0
    with open(ours) as a, open(peer) as b:
        for k, (la, lb) in enumerate(zip(a, b)):
            if k < 10:
                continue
            ja, jb = json.loads(la), json.loads(lb)
            worst_rpm = max(worst_rpm, abs(ja["rpm"] - jb["rpm"]) / max(ja["rpm"], 1e-30))
            for ca, cb in zip(ja["channels"], jb["channels"]):
                if ca["amp1x"] > 0:
                    worst_amp = max(worst_amp, abs(ca["amp1x"] - cb["amp1x"]) / ca["amp1x"])
                    d = abs(ca["phase1x"] - cb["phase1x"]) % 360
                    worst_phase = max(worst_phase, min(d, 360 - d))
                if ca["overall"] > 0:
                    worst_ov = max(worst_ov, abs(ca["overall"] - cb["overall"]) / ca["overall"])
    return worst_rpm, worst_amp, worst_phase, worst_ov


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--before")
    args = ap.parse_args()
    cli = os.path.join(args.build, "bin", "orvella-cli")
    make_project = os.path.join(args.build, "bin", "bench-project")
    peer = [sys.executable, os.path.join(HERE, "process_numpy.py")]
    # numpy without the BLAS tuning variables some machines set: they only
    # slow it down.
    peer_env = {k: v for k, v in os.environ.items()
                if k not in ("OPENBLAS_CORETYPE", "OPENBLAS_L2_SIZE")}

    with tempfile.TemporaryDirectory(prefix="orvella-bench-") as tmp:
        os.environ["XDG_DATA_HOME"] = os.path.join(tmp, "data")
        for name, block_size, sensors, blocks, with_numpy in SCENARIOS:
            project = os.path.join(tmp, "p%d" % block_size)
            subprocess.run([make_project, project, str(block_size), str(sensors)], check=True,
                           stdout=subprocess.DEVNULL)
            machine_path = os.path.join(tmp, "machine.json")
            with open(machine_path, "w") as f:
                json.dump(machine(sensors), f)
            raw = os.path.join(tmp, "raw.bin")
            subprocess.run([cli, "simulate", machine_path, "--project", project, "--blocks",
                            str(blocks), "--out", raw], check=True, stdout=subprocess.DEVNULL)
            setup = os.path.join(tmp, "setup.json")
            with open(setup, "w") as f:
                subprocess.run([cli, "dump", project], check=True, stdout=f)

            contenders = [("orvella-cli", [cli, "process", project, "--raw", raw], None)]
            if with_numpy:
                contenders.append(("numpy", peer + [setup, raw], peer_env))
            if args.before:
                contenders.append(("before", [args.before, "process", project, "--raw", raw],
                                   None))
            figures = {label: [] for label, _, _ in contenders}
            outputs = {}
            for _ in range(args.runs):  # interleaved, so drifts in load hit all alike
                for label, argv, env in contenders:
                    outputs[label] = os.path.join(tmp, label + ".out")
                    figures[label].append(measure(argv, outputs[label], env))
            size_mib = os.path.getsize(raw) / 2 ** 20
            print("\n%s (raw file %.0f MiB), median of %d interleaved runs:"
                  % (name, size_mib, args.runs))
            med = {}
            for label, _, _ in contenders:
                cpu = statistics.median(f[0] for f in figures[label])
                rss = statistics.median(f[1] for f in figures[label])
                med[label] = (cpu, rss)
                print("  %-12s CPU %7.3f s  (%6.1f us/block)  peak %7.1f MiB"
                      % (label, cpu, 1e6 * cpu / blocks, rss))
            ours = med["orvella-cli"]
            for label in med:
                if label != "orvella-cli":
                    print("  %s / orvella-cli: CPU %.1fx, memory %.1fx"
                          % (label, med[label][0] / ours[0], med[label][1] / ours[1]))
            if with_numpy:
                rpm, amp, phase, ov = agreement(outputs["orvella-cli"], outputs["numpy"])
                print("  outputs agree: rpm %.1e, amp1x %.1e, overall %.1e relative; phase %.3f deg"
                      % (rpm, amp, ov, phase))
            if args.before:
                rpm, amp, phase, ov = agreement(outputs["orvella-cli"], outputs["before"])
                print("  against before: rpm %.1e, amp1x %.1e, overall %.1e relative; phase %.5f deg"
                      % (rpm, amp, ov, phase))
            os.remove(raw)


if __name__ == "__main__":
    main()
