#!/usr/bin/env python3
"""The peer of `orvella-cli process` for the benchmark: the same block cycle
written with numpy, vectorised over chunks of blocks.

    process_numpy.py SETUP.json RAW

SETUP.json is what `orvella-cli dump` prints for the project. RAW holds
little-endian float32 volts, 8 channels x BlockSize per block, channel 1
first. Prints one JSON line per block, as `orvella-cli process` does:
the running speed and, per response channel, the averaged 1x amplitude and
phase and the averaged overall level. The raw file is read in chunks, so
memory stays flat whatever its length.
"""
import json
import sys

import numpy as np

RATE_RATIO = 2.56
CHUNK = 256  # blocks per vectorised step
ACCELERATION, VELOCITY, TACH, UNUSED = 0, 1, 5, 6
FLAT_TOP = (0.28106391, 0.52089721, 0.19803990)
TWO_PI = 6.28318530717958


def find(tree, key):
    """The first value of key anywhere in the dump."""
    if isinstance(tree, dict):
        if key in tree:
            return tree[key]
        values = tree.values()
    elif isinstance(tree, list):
        values = tree
    else:
        return None
    for v in values:
        found = find(v, key)
        if found is not None:
            return found
    return None


def by_channel(tree, key):
    v = find(tree, key)
    return list(v) if isinstance(v, list) else [v[str(c)] for c in range(1, 9)]


class Setup:
    def __init__(self, dump):
        self.n = int(find(dump, "BlockSize"))
        self.rate = float(find(dump, "AnalysisRate"))
        self.window = int(find(dump, "FFTWindow"))
        self.averages = int(find(dump, "Averages"))
        units = int(find(dump, "UnitsSystem"))
        cutoffs = [float(find(dump, k)) for k in ("CutoffNone", "CutoffSingle", "CutoffDouble")]
        self.types = [int(t) for t in by_channel(dump, "ChannelType")]
        self.integration = [int(i) for i in by_channel(dump, "Integration")]
        self.eu = [float(e) for e in by_channel(dump, "EUPerVolt")]
        self.full_scale = [float(f) for f in by_channel(dump, "FullScaleVolts")]
        trigger = by_channel(dump, "TriggerVolts")
        slope = by_channel(dump, "TriggerSlope")
        pulses = by_channel(dump, "PulsesPerRev")
        self.tach = self.types.index(TACH)
        self.level = float(trigger[self.tach])
        self.rising = int(slope[self.tach]) == 1
        self.pulses = float(pulses[self.tach])
        self.fs = RATE_RATIO * self.rate
        self.lines = int(self.n / RATE_RATIO)
        self.df = np.float32(self.fs / self.n)
        amp, self.enbw = {1: (2.0, 1.5), 2: (3.55, 2.96), 3: (2.79, 2.0)}.get(self.window, (1.0, 1.0))
        gravity, displacement = {0: (386, 1000), 1: (386, 1), 2: (9805, 1000), 3: (9805, 1)}.get(
            units, (1, 1))
        self.channels = [c for c in range(8) if self.types[c] != UNUSED]
        self.kmin, self.gains = {}, {}
        i = np.arange(self.lines, dtype=np.float64)
        norm = np.where(i == 0, 1.0, 2.0) / float(self.n) ** 2
        for c in self.channels:
            integ, kind = self.integration[c], self.types[c]
            f = {0: 1.0,
                 1: 2 * displacement / TWO_PI if kind == VELOCITY else np.sqrt(2) * gravity / TWO_PI,
                 2: 2 * np.sqrt(2) * gravity * displacement / TWO_PI ** 2}.get(integ, 1.0)
            base = amp * self.eu[c] * f
            scale = np.float32(base if kind == ACCELERATION else
                               np.sqrt(2) * base if kind == VELOCITY else 2 * np.sqrt(2) * base)
            kmin = max(1, int(np.rint(cutoffs[integ] / self.rate * self.lines)))
            g = np.sqrt(norm) * float(scale)
            with np.errstate(divide="ignore"):
                if integ == 1:
                    g = g / (i * float(self.df))
                if integ == 2:
                    g = g / (i * float(self.df)) ** 2
            g[:kmin] = 0
            self.kmin[c], self.gains[c] = kmin, g
        coeffs = {1: (0.5, -0.5, 0, 0), 2: (FLAT_TOP[0], -FLAT_TOP[1], FLAT_TOP[2], 0),
                  3: (0.35875, -0.48829, 0.14128, -0.01168)}.get(self.window, (1, 0, 0, 0))
        self.coeffs = coeffs


def windowed(x, s):
    """Lines 0..L-1 of the windowed spectrum from the plain one (cosine-sum kernel)."""
    c = s.coeffs
    pad = np.concatenate([np.conj(x[..., 3:0:-1]), x[..., :s.lines + 3]], axis=-1)
    out = c[0] * pad[..., 3:3 + s.lines]
    for j in (1, 2, 3):
        if c[j]:
            out = out + c[j] / 2 * (pad[..., 3 - j:3 - j + s.lines] + pad[..., 3 + j:3 + j + s.lines])
    return out


def sliding_mean(history, values, averages):
    """Running means over the last `averages` entries (fewer at the start)."""
    joined = np.concatenate([history, values], axis=0)
    csum = np.cumsum(joined, axis=0, dtype=np.float64)
    csum = np.concatenate([np.zeros((1,) + joined.shape[1:]), csum], axis=0)
    end = np.arange(len(history), len(joined)) + 1
    start = np.maximum(end - averages, 0)
    count = (end - start).reshape((-1,) + (1,) * (joined.ndim - 1))
    return (csum[end] - csum[start]) / count, joined[-(averages - 1):] if averages > 1 else joined[:0]


def process_chunk(raw, s, state):
    b = raw.shape[0]
    n = s.n
    t = raw[:, s.tach, :]
    t = t - t.mean(axis=1, dtype=np.float64, keepdims=True).astype(np.float32)
    before, now = t[:, :-1], t[:, 1:]
    if s.rising:
        hit = (now >= s.level) & (before < s.level)
    else:
        hit = (now <= s.level) & (before > s.level)
    rows, cols = np.nonzero(hit)
    d = np.abs(now[rows, cols] - before[rows, cols]).astype(np.float64)
    frac = np.abs(s.level - before[rows, cols]) / np.where(d > 0, d, 1)
    frac = np.where((d > 0) & (frac <= 1), frac, 0)
    pos = cols + frac
    count = np.bincount(rows, minlength=b)
    first_idx = np.searchsorted(rows, np.arange(b))
    last_idx = np.searchsorted(rows, np.arange(b), side="right") - 1
    safe = count > 1
    first = np.where(safe, pos[np.minimum(first_idx, len(pos) - 1)] if len(pos) else 0, 0)
    last = np.where(safe, pos[np.maximum(last_idx, 0)] if len(pos) else 0, 0)
    with np.errstate(divide="ignore", invalid="ignore"):
        rpm = 60.0 * (count - 1) / ((last - first) / s.fs * s.pulses)
    rpm = np.where(safe & np.isfinite(rpm), rpm, 0).astype(np.float32)
    avg_rpm, state["rpm"] = sliding_mean(state["rpm"], rpm.astype(np.float64), s.averages)
    line = np.rint(rpm / (s.df * np.float32(60))).astype(np.int64)
    line[(line >= s.lines) | (line < 0)] = 0
    # The tach pulse train's DFT at each block's 1x line.
    phase = -TWO_PI * line[rows] * pos / n
    pulse = (np.bincount(rows, np.cos(phase), minlength=b)
             + 1j * np.bincount(rows, np.sin(phase), minlength=b))

    chans = s.channels
    x = raw[:, chans, :]
    x[:, chans.index(s.tach), :] = t
    mean = x.mean(axis=2, dtype=np.float64, keepdims=True).astype(np.float32)
    mean[:, chans.index(s.tach)] = 0
    y = x - mean
    spectrum = np.fft.rfft(y, axis=2)
    xw = windowed(spectrum, s)
    power = xw.real ** 2 + xw.imag ** 2
    overall, amp1x, phase1x = [], [], []
    for j, c in enumerate(chans):
        if c == s.tach:
            continue
        a = np.sqrt(power[:, j, :]) * s.gains[c]
        ov = np.sqrt((a * a).sum(axis=1) / s.enbw)
        w = y[:, j, :] * np.float32(s.eu[c])
        full = np.float32(s.full_scale[c] * s.eu[c])
        span = np.abs(np.maximum(w.max(axis=1), -full).astype(np.float64)
                      - np.minimum(w.min(axis=1), full))
        integ, kind = s.integration[c], s.types[c]
        if kind == ACCELERATION:
            level = span / 2 / np.sqrt(2) if integ == 0 else ov
        elif kind == VELOCITY:
            level = span / 2 if integ == 0 else ov
        else:
            level = span
        overall.append(level)
        ok = line > s.kmin[c]
        amp = a[np.arange(b), line]
        if s.window == 1:
            delta = np.abs(rpm / np.float32(60) - line * s.df) / s.df
            aa = 4 * delta
            aa = np.where(aa > 1, np.abs(aa - 2), aa)
            bb = 2 * aa
            bb = np.where(bb > 1, np.abs(bb - 2), bb)
            amp = amp * (1 + 0.178 * (delta / 0.5) - 0.048 * aa - 0.012 * bb)
        deg = np.angle(np.conj(spectrum[np.arange(b), j, line]) * pulse) * 180 / np.pi
        deg += 90 * integ if integ in (1, 2) else 0
        deg = np.where(deg > 360, deg - 360, np.where(deg < 0, deg + 360, deg))
        amp1x.append(np.where(ok & (avg_rpm > 0), amp, 0))
        phase1x.append(np.where(ok & (avg_rpm > 0), deg, 0))
    overall = np.stack(overall, axis=1)
    amp1x, phase1x = np.stack(amp1x, axis=1), np.stack(phase1x, axis=1)
    rad = np.deg2rad(phase1x.astype(np.float32))
    vec = np.stack([amp1x * np.cos(rad), amp1x * np.sin(rad)], axis=2)
    mean_ov, state["overall"] = sliding_mean(state["overall"], overall, s.averages)
    mean_vec, state["vec"] = sliding_mean(state["vec"], vec, s.averages)
    mag = np.hypot(mean_vec[..., 0], mean_vec[..., 1])
    ang = np.degrees(np.arctan2(mean_vec[..., 1], mean_vec[..., 0])) % 360
    cleared = (avg_rpm <= 0)[:, None]
    mag = np.where(cleared, 0, mag)
    ang = np.where(cleared | (mag == 0), 0, ang)
    return avg_rpm, mag.astype(np.float32), ang.astype(np.float32), mean_ov.astype(np.float32)


def main():
    with open(sys.argv[1]) as f:
        s = Setup(json.load(f))
    responses = [c for c in s.channels if c != s.tach]
    state = {"rpm": np.zeros(0), "overall": np.zeros((0, len(responses))),
             "vec": np.zeros((0, len(responses), 2))}
    out = sys.stdout
    block = 0
    with open(sys.argv[2], "rb") as f:
        while True:
            raw = np.fromfile(f, dtype="<f4", count=CHUNK * 8 * s.n)
            if raw.size == 0:
                break
            raw = raw.reshape(-1, 8, s.n)
            rpm, amp, phase, overall = process_chunk(raw, s, state)
            lines = []
            for k in range(raw.shape[0]):
                block += 1
                chans = ",".join(
                    '{"channel":%d,"amp1x":%.7g,"phase1x":%.7g,"overall":%.7g}'
                    % (c + 1, amp[k, j], phase[k, j], overall[k, j])
                    for j, c in enumerate(responses))
                lines.append('{"block":%d,"rpm":%.7g,"channels":[%s]}' % (block, rpm[k], chans))
            out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
