#!/usr/bin/env python3
"""Compares the web probe's pictures (from Chromium's --dump-dom) with Mesa's.

Usage: compare.py REF_DIR PICTURE_DIR TOLERANCE RUN=DOM.html...
       compare.py --measure REF_DIR DOM.html SCENE...   (figures only, no verdict)

RUN is "all" (every bridge on), "off-BRIDGE", or "bench-layer"/"bench-emulation" (timings). A scene passes when, with every bridge on,
its RMSE against Mesa is at most TOLERANCE per cent, and, with its own bridge off, above
it (the bridge is what makes the difference). Prints one table; writes Mesa | browser |
difference strips as PNG into PICTURE_DIR; exits 1 when any check fails.
"""
import base64
import html
import math
import re
import struct
import sys
import zlib

WIDTH, HEIGHT = 320, 240
# Scene name -> the bridge it needs ("" for the whole-cue scene checked with all on).
SCENES = [
    ("immediate", "immediate"),
    ("mipmaps", "glu"),
    ("cylinder", "glu"),
    ("spheremap", "spheremap"),
    ("light", "light"),
    ("intensity", "intensity"),
    ("readrgb", "readrgb"),
    ("tube_lit", ""),
    ("fog", ""),
    ("particles", ""),
]


def read_dom(path):
    text = open(path, encoding="utf-8", errors="replace").read()
    return {k: html.unescape(v) for k, v in re.findall(r'<pre id="([a-z_-]+)">([^<]*)</pre>', text)}


def stats(a, b):
    """Mean absolute difference (0-255) and RMSE in per cent of full scale."""
    if len(a) != len(b):
        return 255.0, 100.0
    total = 0
    squares = 0
    for x, y in zip(a, b):
        d = x - y
        total += abs(d)
        squares += d * d
    n = max(len(a), 1)
    return total / n, math.sqrt(squares / n) / 255.0 * 100.0


def write_png(path, rows_rgb, width, height):
    raw = b"".join(b"\x00" + rows_rgb[y] for y in range(height))
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b"")
    open(path, "wb").write(png)


def write_strip(path, ref, web):
    """Mesa | browser | difference x4, top row first (GL rows run bottom-up)."""
    if len(ref) != WIDTH * HEIGHT * 3 or len(web) != len(ref):
        return
    rows = []
    for y in range(HEIGHT - 1, -1, -1):
        start = y * WIDTH * 3
        r = ref[start:start + WIDTH * 3]
        w = web[start:start + WIDTH * 3]
        d = bytes(min(255, abs(p - q) * 4) for p, q in zip(r, w))
        rows.append(bytes(r) + bytes(w) + d)
    write_png(path, rows, WIDTH * 3, HEIGHT)


def measure(ref_dir, dom_path, scenes):
    dom = read_dom(dom_path)
    for scene in scenes:
        ref = open(f"{ref_dir}/{scene}.bin", "rb").read()
        mad, rmse = stats(ref, base64.b64decode(dom.get(f"probe-{scene}", "")))
        print(f"{scene:<10} MAD {mad:6.2f}  RMSE {rmse:5.2f} %")
    if "probe-bench" in dom:
        print(f"lit lattice, ms per frame: {dom['probe-bench']}")
    return 0


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--measure":
        return measure(sys.argv[2], sys.argv[3], sys.argv[4:])
    if len(sys.argv) < 5:
        print(__doc__, file=sys.stderr)
        return 2
    ref_dir, picture_dir, tolerance = sys.argv[1], sys.argv[2], float(sys.argv[3])
    runs = dict(arg.split("=", 1) for arg in sys.argv[4:])
    doms = {run: read_dom(path) for run, path in runs.items()}
    failures = 0
    for run, found in doms.items():
        if not run.startswith("bench") and "probe-done" not in found:
            print(f"web: the probe page did not finish ({run})", file=sys.stderr)
            return 1
    print(f"{'scene':<10} {'bridge':<10} {'on: MAD':>8} {'RMSE %':>7} {'off: MAD':>9} {'RMSE %':>7}  "
          f"{'GL error':<9} result")
    for scene, bridge in SCENES:
        ref = open(f"{ref_dir}/{scene}.bin", "rb").read()
        on = base64.b64decode(doms["all"][f"probe-{scene}"])
        on_mad, on_rmse = stats(ref, on)
        write_strip(f"{picture_dir}/{scene}.png", ref, on)
        ok = on_rmse <= tolerance
        error = doms["all"].get(f"error-{scene}", "?")
        ok = ok and error == "0x0"
        off_text = f"{'-':>9} {'-':>7}"
        off_run = f"off-{bridge}"
        if bridge and off_run in doms:
            off = base64.b64decode(doms[off_run][f"probe-{scene}"])
            off_mad, off_rmse = stats(ref, off)
            write_strip(f"{picture_dir}/{scene}-off.png", ref, off)
            off_text = f"{off_mad:9.2f} {off_rmse:7.2f}"
            ok = ok and off_rmse > tolerance
        elif bridge:
            ok = False
            off_text = f"{'missing':>17}"
        failures += 0 if ok else 1
        print(f"{scene:<10} {bridge or '(all)':<10} {on_mad:8.2f} {on_rmse:7.2f} {off_text}  "
              f"{error:<9} {'pass' if ok else 'FAIL'}")
    if "bench-layer" in doms:
        layer = doms["bench-layer"].get("probe-bench", "n/a")
        emulation = doms.get("bench-emulation", {}).get("probe-bench", "n/a")
        print(f"lit lattice (24,000 vertices), ms per frame: layer's CPU lighting {layer}, "
              f"emulation's lighting {emulation}")
    print(f"tolerance: RMSE <= {tolerance:g} % with the bridge, > {tolerance:g} % without it")
    if "probe-extras" in doms["all"]:
        print("\nthe show's other calls, straight to the emulation (GL error after each):")
        print(doms["all"]["probe-extras"].rstrip())
    if "probe-console" in doms["all"]:
        print("emulation's messages: " + "; ".join(sorted(set(
            doms["all"]["probe-console"].split("\n")) - {""})))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
