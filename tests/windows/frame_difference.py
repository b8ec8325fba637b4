#!/usr/bin/env python3
"""Compares two 640x480 frames as tests/test_capture.cpp compares a capture with a golden
frame: the worst channel's mean absolute difference, and the share of pixels with a channel
off by more than a threshold. The limits are read from tests/test_capture.cpp, so that both
checks keep one tolerance. Prints both figures; exit status 0 within the limits, 1 outside,
2 when a picture cannot be read.
Usage: frame_difference.py A.png B.png"""
import os
import re
import subprocess
import sys

WIDTH, HEIGHT = 640, 480
HERE = os.path.dirname(os.path.abspath(__file__))


def limit(name):
    text = open(os.path.join(HERE, "..", "test_capture.cpp")).read()
    found = re.search(r"constexpr \w+ %s = ([0-9.]+);" % name, text)
    if not found:
        sys.exit("frame_difference: no %s in tests/test_capture.cpp" % name)
    return float(found.group(1))


def pixels(path):
    result = subprocess.run(["ffmpeg", "-loglevel", "error", "-nostdin", "-i", path, "-f", "rawvideo",
                             "-pix_fmt", "rgb24", "-"], capture_output=True)
    if result.returncode != 0 or len(result.stdout) != WIDTH * HEIGHT * 3:
        print("frame_difference: cannot read %s as a %dx%d picture" % (path, WIDTH, HEIGHT), file=sys.stderr)
        sys.exit(2)
    return result.stdout


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.splitlines()[-1])
    mean_limit = limit("MEAN_DIFFERENCE_LIMIT")
    threshold = limit("PIXEL_OFF_THRESHOLD")
    off_limit = limit("PIXELS_OFF_LIMIT")
    a, b = pixels(sys.argv[1]), pixels(sys.argv[2])
    sums = [0, 0, 0]
    off = 0
    for p in range(0, len(a), 3):
        worst = 0
        for c in range(3):
            d = abs(a[p + c] - b[p + c])
            sums[c] += d
            worst = max(worst, d)
        off += worst > threshold
    count = WIDTH * HEIGHT
    worst_mean = max(s / count for s in sums)
    share_off = off / count
    within = worst_mean <= mean_limit and share_off <= off_limit
    print("mean difference %.3f (limit %g), pixels off %.4f %% (limit %g %%)%s" %
          (worst_mean, mean_limit, 100 * share_off, 100 * off_limit, "" if within else ": outside"))
    sys.exit(0 if within else 1)


main()
