#!/usr/bin/env python3
"""Measures what a listener gets: source vs decoded output.
usage: measure.py SOURCE OUTPUT  -> prints I_src I_out dI TP_out fullscale spread"""
import array, re, subprocess, sys

def ebur(path):
    r = subprocess.run(["ffmpeg", "-hide_banner", "-nostdin", "-v", "verbose", "-i", path, "-af",
                        "ebur128=peak=true:framelog=verbose", "-f", "null", "-"],
                       capture_output=True, text=True)
    m = [float(x) for x in re.findall(r"\] t: *[\d.]+ +TARGET:-?\d+ LUFS +M: *(-?[\d.]+|-inf)", r.stderr.replace("-inf", "-120"))]
    i = float(re.findall(r"I: +(-?[\d.]+) LUFS", r.stderr)[-1])
    tp = re.findall(r"True peak:\s+Peak: +(-?[\d.]+|-inf) dBFS", r.stderr)
    return i, float(tp[-1]) if tp else float("-inf"), m

def fullscale(path):
    raw = subprocess.run(["ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-i", path,
                          "-f", "s16le", "-c:a", "pcm_s16le", "-"], capture_output=True).stdout
    a = array.array("h"); a.frombytes(raw[: len(raw) // 2 * 2])
    return sum(1 for v in a if v >= 32767 or v <= -32768)

def pct(v, p):
    v = sorted(v); return v[min(len(v) - 1, max(0, int(round(p / 100 * (len(v) - 1)))))]

src, out = sys.argv[1], sys.argv[2]
i0, tp0, m0 = ebur(src)
i1, tp1, m1 = ebur(out)
d = [b - a for a, b in zip(m0, m1) if a > i0 - 20 and a > -60]
spread = pct(d, 95) - pct(d, 5) if d else 0
print(f"{i0:7.2f} {i1:7.2f} {i1-i0:+6.2f} {tp1:+6.2f} {fullscale(out):5d} {spread:5.2f}")
