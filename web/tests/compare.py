#!/usr/bin/env python3
"""Compares the web probe's pictures (from Chromium's --dump-dom) with Mesa's.

Usage: compare.py REF_DIR PICTURE_DIR TOLERANCE RUN=DOM.html...
       compare.py --measure REF_DIR DOM.html SCENE...   (figures only, no verdict)

RUN is "all" (every bridge on), "off-BRIDGE", or "bench-layer"/"bench-emulation" (timings).
Figures per scene: MAD, the mean absolute difference per channel (0-255); RMSE in per cent
of full scale; and "1px", the RMSE when each pixel may match any pixel of the other picture
within one pixel of it, which forgives the two rasterisers' different edge pixels but not a
wrong colour, coordinate or shape. A scene passes when its 1px RMSE is at most TOLERANCE per
cent with every bridge on, and above it with its own bridge off (the bridge is what makes
the difference). Prints one table; writes Mesa | browser | difference strips as PNG into
PICTURE_DIR; exits 1 when any check fails.
"""
import base64
import html
import math
import re
import struct
import sys
import zlib

# Scene name, the bridge it needs ("" for whole cues checked with all on), and its bytes:
# width, height, row stride. The read-back scene is the caller's GL_RGB buffer with rows
# padded to GL_PACK_ALIGNMENT 4.
FRAME = (320, 240, 960)
SCENES = [
    ("immediate", "immediate", FRAME),
    ("mipmaps", "glu", FRAME),
    ("cylinder", "glu", FRAME),
    ("spheremap", "spheremap", FRAME),
    ("light", "light", FRAME),
    ("lit_overlay", "light", FRAME),
    ("intensity", "intensity", FRAME),
    ("readrgb", "readrgb", (317, 237, 952)),
    ("tube_lit", "", FRAME),
    ("fog", "", FRAME),
    ("particles", "", FRAME),
]
# A pixel whose channels all differ by this much or less needs no neighbour search.
NEAR = 8


def read_dom(path):
    text = open(path, encoding="utf-8", errors="replace").read()
    return {k: html.unescape(v)
            for k, v in re.findall(r'<pre id="([a-z_-]+)">([^<]*)</pre>', text)}


def stats(ref, web, geometry):
    """(MAD, RMSE %, 1px RMSE %) over the pixels of geometry; padding is not counted."""
    width, height, stride = geometry
    if len(ref) != len(web) or len(ref) < stride * (height - 1) + width * 3:
        return 255.0, 100.0, 100.0
    rows = range(height)
    d = [p - q for y in rows for p, q in zip(ref[y * stride:y * stride + width * 3],
                                            web[y * stride:y * stride + width * 3])]
    total = sum(abs(v) for v in d)
    squares = sum(v * v for v in d)
    # Only pixels off by more than NEAR in some channel look for a closer neighbour.
    shifted = squares
    for p in sorted({i // 3 for i, v in enumerate(d) if v > NEAR or v < -NEAR}):
        y, x = divmod(p, width)
        i = y * stride + x * 3
        r = ref[i:i + 3]
        direct = d[p * 3] ** 2 + d[p * 3 + 1] ** 2 + d[p * 3 + 2] ** 2
        best = direct
        for ny in range(max(0, y - 1), min(height, y + 2)):
            for nx in range(max(0, x - 1), min(width, x + 2)):
                j = ny * stride + nx * 3
                best = min(best, (r[0] - web[j]) ** 2 + (r[1] - web[j + 1]) ** 2 +
                           (r[2] - web[j + 2]) ** 2)
        shifted += best - direct
    n = width * height * 3
    return total / n, math.sqrt(squares / n) / 2.55, math.sqrt(shifted / n) / 2.55


def write_png(path, rows, width, height):
    raw = b"".join(b"\x00" + rows[y] for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
    png += chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b"")
    open(path, "wb").write(png)


def write_strip(path, ref, web, geometry):
    """Mesa | browser | difference x4, top row first (GL rows run bottom-up)."""
    width, height, stride = geometry
    if len(ref) != len(web):
        return
    rows = []
    for y in range(height - 1, -1, -1):
        r = ref[y * stride:y * stride + width * 3]
        w = web[y * stride:y * stride + width * 3]
        d = bytes(min(255, abs(p - q) * 4) for p, q in zip(r, w))
        rows.append(bytes(r) + bytes(w) + d)
    write_png(path, rows, width * 3, height)


def scene_bytes(dom, scene):
    return base64.b64decode(dom.get(f"probe-{scene}", ""))


def measure(ref_dir, dom_path, names):
    dom = read_dom(dom_path)
    for scene, _, geometry in SCENES:
        if scene in names:
            ref = open(f"{ref_dir}/{scene}.bin", "rb").read()
            mad, rmse, shifted = stats(ref, scene_bytes(dom, scene), geometry)
            print(f"{scene:<10} MAD {mad:6.2f}  RMSE {rmse:5.2f} %  1px {shifted:5.2f} %")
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
    for run, found in doms.items():
        if not run.startswith("bench") and "probe-done" not in found:
            print(f"web: the probe page did not finish ({run})", file=sys.stderr)
            return 1
    failures = 0
    print(f"{'':<22}{'every bridge on':^24}   {'its bridge off':^24}")
    print(f"{'scene':<11} {'bridge':<10}{'MAD':>7} {'RMSE %':>7} {'1px %':>7}   "
          f"{'MAD':>7} {'RMSE %':>7} {'1px %':>7}  {'GL error':<8} result")
    for scene, bridge, geometry in SCENES:
        ref = open(f"{ref_dir}/{scene}.bin", "rb").read()
        on = scene_bytes(doms["all"], scene)
        on_mad, on_rmse, on_shifted = stats(ref, on, geometry)
        write_strip(f"{picture_dir}/{scene}.png", ref, on, geometry)
        error = doms["all"].get(f"error-{scene}", "?")
        ok = on_shifted <= tolerance and error == "0x0"
        off_text = f"{'-':>7} {'-':>7} {'-':>7}"
        if bridge:
            off_dom = doms.get(f"off-{bridge}")
            if off_dom is None:
                ok = False
                off_text = f"{'(not run)':>23}"
            else:
                off = scene_bytes(off_dom, scene)
                off_mad, off_rmse, off_shifted = stats(ref, off, geometry)
                write_strip(f"{picture_dir}/{scene}-off.png", ref, off, geometry)
                off_text = f"{off_mad:7.2f} {off_rmse:7.2f} {off_shifted:7.2f}"
                ok = ok and off_shifted > tolerance
        failures += 0 if ok else 1
        print(f"{scene:<11} {bridge or '(all)':<10}{on_mad:7.2f} {on_rmse:7.2f} {on_shifted:7.2f}   "
              f"{off_text}  {error:<8} {'pass' if ok else 'FAIL'}")
    print(f"tolerance: 1px RMSE <= {tolerance:g} % with the bridge, > {tolerance:g} % without it")
    if "bench-layer" in doms:
        layer = doms["bench-layer"].get("probe-bench", "n/a")
        emulation = doms.get("bench-emulation", {}).get("probe-bench", "n/a")
        print(f"lit lattice (24,000 vertices), ms per frame: layer's CPU lighting {layer}, "
              f"emulation's lighting {emulation}")
    if "probe-extras" in doms["all"]:
        print("\nthe show's other calls, straight to the emulation (GL error after each):")
        print(doms["all"]["probe-extras"].rstrip())
    if "probe-console" in doms["all"]:
        messages = sorted(set(doms["all"]["probe-console"].split("\n")) - {""})
        print("emulation's messages: " + "; ".join(messages))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
