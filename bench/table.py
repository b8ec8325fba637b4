#!/usr/bin/env python3
# Turns the "key value..." lines gathered by bench/run into one Markdown table.
import sys


def main():
    rows = []
    lines = [line.split() for line in open(sys.argv[1]) if len(line.split()) > 1]
    by_key = {}
    for fields in lines:
        by_key.setdefault(fields[0], []).append(fields[1:])

    def row(measure, figure, goal="", verdict=""):
        rows.append((measure, figure, goal, verdict))

    desktop = {}
    for name, median, p99, count in by_key.get("frame", []):
        desktop[name] = float(median)
        row("frame cost, %s" % name, "median %s ms, p99 %s ms (%s frames)" % (median, p99, count))
    # The same stretches in headless Chromium (SwiftShader), each frame waited for (a pixel read).
    for name, median, p99, count in by_key.get("web_frame", []):
        figure = "median %s ms, p99 %s ms (%s frames)" % (median, p99, count)
        if desktop.get(name):
            figure += "; %.1f times llvmpipe's median" % (float(median) / desktop[name])
        row("frame cost in Chromium, %s" % name, figure)
    if by_key.get("web_show"):
        frames, seconds = by_key["web_show"][0]
        row("whole show in Chromium", "%.1f fps (%s frames in %s s of drawing)" % (
            int(frames) / float(seconds), frames, seconds))
    for stretch, share, function in by_key.get("web_profile", []):
        row("Chromium's time, %s" % stretch, "%s %% %s" % (share, function.replace("_(", " (")))

    for label, total, own, libm, libc, driver in by_key.get("share", []):
        ok = float(own) <= 3.0
        row("own share, %s" % label,
            "%s %% own, %s %% libm, %s %% libc, %s %% GL/Mesa/GLU/SDL (%.0f M instr.)" % (
                own, libm, libc, driver, int(total) / 1e6),
            "<= 3 %", "met" if ok else "missed")
    for label, share, function in by_key.get("own_top", [])[:0]:
        row("own top, %s" % label, "%s %% %s" % (share, function))

    plain = {f[0]: f for f in by_key.get("plain_stretch", [])}
    replay = {f[0]: f for f in by_key.get("replay_stretch", [])}
    for name, first, last, seconds in by_key.get("plain_stretch", []):
        frames = int(last) - int(first) + 1
        figure = "program %.1f fps" % (frames / float(seconds))
        if name in replay:
            figure += ", glretrace %.1f fps" % (frames / float(replay[name][2]))
        row("apitrace cross-check, %s" % name, figure + " (%d frames)" % frames)
    if by_key.get("plain_schedule") and by_key.get("replay"):
        frames, seconds = by_key["plain_schedule"][0]
        rframes, rseconds = by_key["replay"][0]
        row("apitrace cross-check, whole run",
            "program %.1f fps (%s frames), glretrace -b %.1f fps (%s frames)" % (
                int(frames) / float(seconds), frames, int(rframes) / float(rseconds), rframes))
    del plain

    if by_key.get("first_frame"):
        median, worst, runs = by_key["first_frame"][0]
        pictures = float(by_key.get("pictures_median", [["0"]])[0][0])
        music = float(by_key.get("music_median", [["0"]])[0][0])
        parts = pictures + music
        ratio = float(median) / parts if parts > 0 else 0.0
        row("start-up to first frame", "%s ms median of %s (worst %s ms)" % (median, runs, worst),
            "< 500 ms", "met" if float(median) < 500 else "missed")
        row("start-up parts", "29 pictures %.1f ms + music %.1f ms = %.1f ms; ratio %.2f" % (
            pictures, music, parts, ratio), "ratio <= 1.5", "met" if ratio <= 1.5 else "missed")
        context = by_key.get("context_median")
        if context and context[0]:
            row("start-up, driver's part", "GL context %s ms" % context[0][0])

    if by_key.get("allocs"):
        total, own, frames = (int(v) for v in by_key["allocs"][0])
        row("allocations per frame", "%.2f (%d in %d frames), from own code %d" % (
            total / max(frames, 1), total, frames, own), "0 from own code",
            "met" if own == 0 else "missed")
        for count, obj in by_key.get("alloc_site", []):
            row("allocations by", "%s from %s" % (count, obj.rsplit("/", 1)[-1]))

    show = by_key.get("show")
    if show:
        frames, seconds = show[0]
        render_fps = int(frames) / float(seconds)
        row("whole show, rendering only", "%.1f fps (%s frames in %s s)" % (render_fps, frames, seconds))
        capture = by_key.get("capture")
        if capture and capture[0][0] == "pending":
            row("capture", "pending: --capture not in this build", ">= 0.8 of rendering only", "")
        elif capture:
            status, wall = capture[0]
            capture_fps = int(frames) / float(wall)
            ratio = capture_fps / render_fps
            row("capture (whole show)", "%.1f fps (%.0f s, exit status %s); ratio %.2f" % (
                capture_fps, float(wall), status, ratio), ">= 0.8", "met" if ratio >= 0.8 else "missed")

    print("| measure | figure | goal | |")
    print("|---|---|---|---|")
    for measure, figure, goal, verdict in rows:
        print("| %s | %s | %s | %s |" % (measure, figure, goal, verdict))


if __name__ == "__main__":
    main()
