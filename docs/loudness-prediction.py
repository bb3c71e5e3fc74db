#!/usr/bin/env python3
"""How well the limited loudness of a file is predicted from its first pass.

For every WAV in a folder: one ebur128 pass at the source rate with the
per-frame log (momentary loudness and frame true peak every 100 ms), then for
each target and limiter ceiling: the gain the predictor chooses, and the
loudness FFmpeg measures after "volume=<gain>dB,alimiter=..." at that gain.

    docs/loudness-prediction.py FOLDER [--targets -23,-16,-14] [--ceilings -1.5,-4.5]

Prints a Markdown table: file, target, ceiling, plain gain, predicted gain,
measured loudness, error (LU), and the error of the plain gain alone.
"""
import math
import re
import subprocess
import sys
from pathlib import Path

FRAME = re.compile(r"\bt:\s*\S+\s+TARGET:\S+ LUFS\s+M:\s*(\S+)\s+S:.*?FTPK:((?:\s+-?(?:inf|[\d.]+))+)\s+dBFS")
SUMMARY_I = re.compile(r"\bI:\s+(\S+) LUFS")


def first_pass(path):
    log = subprocess.run(["ffmpeg", "-hide_banner", "-nostats", "-i", str(path), "-af",
                          "ebur128=peak=true:framelog=info", "-f", "null", "-"],
                         capture_output=True, text=True).stderr
    blocks = []
    for m in FRAME.finditer(log):
        peaks = [float(v) if v not in ("-inf", "inf") else -math.inf for v in m.group(2).split()]
        blocks.append((float(m.group(1)), max(peaks)))
    integrated = float(SUMMARY_I.findall(log[log.rfind("Summary:"):])[0])
    return blocks, integrated


def gated(levels):
    levels = [l for l in levels if l > -70.0]
    if not levels:
        return -70.0
    mean = 10 * math.log10(sum(10 ** (l / 10) for l in levels) / len(levels))
    levels = [l for l in levels if l > mean - 10.0]
    return 10 * math.log10(sum(10 ** (l / 10) for l in levels) / len(levels))


# Fitted on eight real recordings (docs/loudness-prediction.md).
SHARE = 0.8
CARRY = 0.5


def predict(blocks, gain, ceiling):
    """The loudness after gain and a limiter at ceiling: each 100 ms frame
    loses SHARE of what its true peak passes the ceiling by, and at least
    CARRY of the previous frame's loss (the release); a 400 ms block loses
    its frames' mean."""
    losses, carried = [], 0.0
    for _, peak in blocks:
        loss = max(SHARE * max(0.0, peak + gain - ceiling), CARRY * carried)
        losses.append(loss)
        carried = loss
    levels = []
    for i, (momentary, _) in enumerate(blocks):
        window = losses[max(0, i - 3):i + 1]
        levels.append(momentary + gain - sum(window) / len(window))
    return gated(levels)


def gain_for(blocks, target, plain, ceiling):
    low, high = plain - 6.0, plain + 12.0
    for _ in range(40):
        mid = (low + high) / 2
        if predict(blocks, mid, ceiling) < target:
            low = mid
        else:
            high = mid
    return (low + high) / 2


def measured(path, gain, ceiling):
    limit = 10 ** (ceiling / 20)
    chain = (f"volume={gain:.2f}dB,alimiter=limit={limit:.3f}:attack=10:release=100:"
             "level=false:latency=1,ebur128=framelog=verbose")
    log = subprocess.run(["ffmpeg", "-hide_banner", "-nostats", "-i", str(path), "-af", chain,
                          "-f", "null", "-"], capture_output=True, text=True).stderr
    return float(SUMMARY_I.findall(log[log.rfind("Summary:"):])[0])


def main():
    folder = Path(sys.argv[1])
    args = dict(zip(sys.argv[2::2], sys.argv[3::2]))
    targets = [float(t) for t in args.get("--targets", "-23,-16,-14").split(",")]
    ceilings = [float(c) for c in args.get("--ceilings", "-1.5,-4.5").split(",")]
    print("| File | Target | Ceiling | Plain gain | Chosen gain | Measured | Error | Plain gain's error |")
    print("|---|---|---|---|---|---|---|---|")
    errors, plain_errors = [], []
    for path in sorted(folder.glob("*.wav")):
        blocks, integrated = first_pass(path)
        peak = max(p for _, p in blocks)
        for target in targets:
            plain = target - integrated
            for ceiling in ceilings:
                if peak + plain <= ceiling:
                    continue  # not limited: the plain gain is exact
                chosen = gain_for(blocks, target, plain, ceiling)
                result = measured(path, chosen, ceiling)
                plain_result = measured(path, plain, ceiling)
                errors.append(result - target)
                plain_errors.append(plain_result - target)
                print(f"| {path.stem} | {target:g} | {ceiling:g} | {plain:+.2f} | {chosen:+.2f} | "
                      f"{result:.1f} | {result - target:+.1f} | {plain_result - target:+.1f} |")
    rms = lambda e: math.sqrt(sum(x * x for x in e) / len(e)) if e else 0.0
    print(f"\nLimited cases: {len(errors)}. Predicted gain: RMS error {rms(errors):.2f} LU, "
          f"largest {max((abs(e) for e in errors), default=0):.2f} LU. Plain gain: RMS error "
          f"{rms(plain_errors):.2f} LU, largest {max((abs(e) for e in plain_errors), default=0):.2f} LU.")


if __name__ == "__main__":
    main()
