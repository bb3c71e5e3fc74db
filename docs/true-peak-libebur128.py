#!/usr/bin/env python3
"""Which true-peak meter the listing's measurement keeps: libebur128's own
(EBUR128_MODE_TRUE_PEAK) or the program's (LevelMeter, read through
`loudmill --analyse`), both held against a reference (soxr at 28-bit
precision to 192 kHz, then the sample peak), with the CPU each costs.

    docs/true-peak-libebur128.py DIR [build/bin/loudmill]

DIR holds the recordings (bench/real-recordings.sh makes four). Prints the
table of docs/listed-measurements.md."""
import ctypes, json, os, subprocess, sys, tempfile, time
import array

lib = ctypes.CDLL("libebur128.so.1")
lib.ebur128_init.restype = ctypes.c_void_p
lib.ebur128_init.argtypes = [ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
lib.ebur128_add_frames_float.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t]
lib.ebur128_true_peak.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.POINTER(ctypes.c_double)]
lib.ebur128_destroy.argtypes = [ctypes.POINTER(ctypes.c_void_p)]
MODE_I = (1 << 2) | 1
MODE_TRUE_PEAK = (1 << 5) | 1 | (1 << 4)


def decode(path, rate=None, channels=2):
    args = ["ffmpeg", "-v", "error", "-i", path]
    if rate:
        args += ["-af", "aresample=%d:resampler=soxr:precision=28" % rate]
    args += ["-ac", str(channels), "-f", "f32le", "-"]
    return subprocess.run(args, check=True, capture_output=True).stdout


def libebur128(samples, rate, channels, mode):
    state = ctypes.c_void_p(lib.ebur128_init(channels, rate, mode))
    buffer = (ctypes.c_char * len(samples)).from_buffer_copy(samples)
    start = time.process_time()
    lib.ebur128_add_frames_float(state, buffer, len(samples) // (4 * channels))
    spent = time.process_time() - start
    peak = 0.0
    for c in range(channels):
        value = ctypes.c_double()
        if mode & (1 << 5):
            lib.ebur128_true_peak(state, c, ctypes.byref(value))
            peak = max(peak, value.value)
    lib.ebur128_destroy(ctypes.byref(state))
    return peak, spent


def db(x):
    import math
    return 20 * math.log10(x) if x > 0 else float("-inf")


def main():
    folder = sys.argv[1]
    program = sys.argv[2] if len(sys.argv) > 2 else "build/bin/loudmill"
    print("| File | Program's meter | libebur128 | Reference | Meter − ref | libebur128 − ref | "
          "libebur128 loudness CPU | + its true peak CPU |")
    print("|---|---|---|---|---|---|---|---|")
    env = dict(os.environ, HOME=tempfile.mkdtemp(), XDG_CACHE_HOME=tempfile.mkdtemp())
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        samples = decode(path)
        reference = array.array("f", decode(path, 192000))
        ref = db(max(abs(v) for v in reference))
        _, plain = libebur128(samples, 44100, 2, MODE_I)
        peak, with_peak = libebur128(samples, 44100, 2, MODE_I | MODE_TRUE_PEAK)
        record = subprocess.run([program, "--analyse", "--defaults", "--json", path],
                                capture_output=True, env=env, check=True).stdout
        meter = json.loads(record)["true_peak_dbtp"]
        print("| %s | %.2f | %.2f | %.2f | %+.2f | %+.2f | %.3f s | %.3f s |" % (
            name, meter, db(peak), ref, meter - ref, db(peak) - ref, plain, with_peak - plain))


main()
