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
    # The same stretches in the page, each frame waited for (a pixel read): in headless
    # Chromium (SwiftShader) and in Firefox ESR, whose WebGL is llvmpipe (the page's own cost
    # against the program's, with the GL the same). The page's goal: at most 1.5 times
    # llvmpipe's frame, act by act, in the same run.
    for engine, frame_key, show_key in (("Chromium", "web_frame", "web_show"), ("Firefox", "firefox_frame", "firefox_show")):
        for name, median, p99, count in by_key.get(frame_key, []):
            figure = "median %s ms, p99 %s ms (%s frames)" % (median, p99, count)
            goal = verdict = ""
            if desktop.get(name):
                ratio = float(median) / desktop[name]
                figure += "; %.2f times llvmpipe's %.2f ms" % (ratio, desktop[name])
                goal, verdict = "<= 1.5 times", "met" if ratio <= 1.5 else "missed"
            row("frame cost in %s, %s" % (engine, name), figure, goal, verdict)
        if by_key.get(show_key):
            frames, seconds = by_key[show_key][0]
            row("whole show in %s" % engine, "%.1f fps (%s frames in %s s of drawing)" % (
                int(frames) / float(seconds), frames, seconds))
    for size, name, median, p99, count in by_key.get("web_frame_at", []):
        row("frame cost in Chromium at %s, %s" % (size, name),
            "median %s ms, p99 %s ms (%s frames)" % (median, p99, count))
    for size, frames, seconds in by_key.get("web_show_at", []):
        row("whole show in Chromium at %s" % size, "%.1f fps (%s frames in %s s of drawing)" % (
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
        row("whole show, frames each finished", "%.1f fps (%s frames in %s s)" % (
            int(frames) / float(seconds), frames, seconds))

    sizes = {}
    for size, name, ms in by_key.get("size_stretch", []):
        sizes.setdefault(name, []).append("%s %s ms" % (size, ms))
    for name, figures in sizes.items():
        row("frame cost, %s, by size" % name, ", ".join(figures))

    drivers = {}
    for driver, name, ms in by_key.get("driver_stretch", []):
        drivers.setdefault(driver, []).append("%s %s ms" % (name, ms))
    for driver, figures in drivers.items():
        row("frame cost under %s, 640x480" % driver, ", ".join(figures))

    for cap, fps, median, p99, frames in by_key.get("pacing", []):
        row("--max-fps %s on the credits" % cap, "%s fps measured; interval median %s ms, p99 %s ms (%s frames)" % (
            fps, median, p99, frames))

    render = {f[0]: f for f in by_key.get("render_only", [])}
    for label, size, frames, status, wall in by_key.get("capture", []):
        if label.startswith("first_100s_") and size in render:
            render_frames, render_seconds = int(render[size][1]), float(render[size][2])
            ratio = render_seconds / float(wall)
            row("capture 0-100 s, %s" % size,
                "%.1f fps capture (%.1f s, status %s) against %.1f fps rendering alone; ratio %.2f" % (
                    int(frames) / float(wall), float(wall), status, render_frames / render_seconds, ratio),
                ">= 0.8", "met" if ratio >= 0.8 else "missed")
        elif not label.startswith("first_100s_"):
            row("capture, %s" % label.replace("_", " "), "%s frames in %.1f s (%.1f fps), status %s" % (
                frames, float(wall), int(frames) / max(float(wall), 1e-9), status))
    for label, worst, lines in by_key.get("time_left", []):
        if not label.startswith("first_100s_"):
            row("time left, %s" % label.replace("_", " "), "worst error %s %% over %s lines from 10 %% on" % (
                worst, lines), "within 30 %", "met" if float(worst) <= 30 else "missed")

    for size, start, small, large, ms, frames in by_key.get("profile", []):
        row("cost profile %s from %s s" % (size, start), "%s ms a frame (%s frames); table says %s / %s ms" % (
            ms, frames, small, large))

    unseen = {f[0]: (int(f[1]), float(f[2])) for f in by_key.get("unseen", [])}
    if unseen:
        parts = []
        for method, label in (("conditional_render", "conditional rendering"), ("empty_scissor", "empty scissor"),
                              ("rasterizer_discard", "GL_RASTERIZER_DISCARD"), ("drawn", "drawn")):
            if method in unseen:
                frames, seconds = unseen[method]
                parts.append("%s %.2f ms" % (label, 1e3 * seconds / max(frames, 1)))
        frames = next(iter(unseen.values()))[0]
        row("frames run unseen, 0-204 s", "per frame: " + ", ".join(parts) + " (%d frames)" % frames)
    ranges = {f[0]: (f[2], float(f[3])) for f in by_key.get("capture_range", [])}
    if "200" in ranges and "0" in ranges:
        late_status, late = ranges["200"]
        whole_status, whole = ranges["0"]
        ratio = late / whole if whole > 0 else 0.0
        row("capture of 200-204 s against 0-204 s",
            "%.1f s against %.1f s (exit statuses %s, %s); ratio %.3f" % (late, whole, late_status, whole_status, ratio),
            "<= 0.15", "met" if ratio <= 0.15 else "missed")
    if by_key.get("seek_back"):
        origin, target, seconds = by_key["seek_back"][0]
        figure = "%.2f s (from %g s to %g s, 60 unseen frames a second)" % (float(seconds), float(origin), float(target))
        if by_key.get("rewind"):
            rewind_ms, startup_ms = by_key["rewind"][0]
            figure += "; rewinding the state %s ms, against %s ms for the start-up again" % (rewind_ms, startup_ms)
        row("seek back of 10 s", figure, "<= 0.3 s", "met" if float(seconds) <= 0.3 else "missed")
    if by_key.get("seek_to"):
        origin, target, seconds = by_key["seek_to"][0]
        row("Home, then a seek to %g s" % float(target), "%.2f s" % float(seconds))
    if by_key.get("first_frame_from") and by_key.get("first_frame"):
        moment, median, worst, runs = by_key["first_frame_from"][0]
        start = float(by_key["first_frame"][0][0])
        row("live --from %s to its first frame" % moment, "%s ms median of %s (worst %s ms) against %.0f ms from 0" % (
            median, runs, worst, start))
    points = {}
    for moment, status, seconds in by_key.get("capture_point", []):
        if status == "0":
            points.setdefault(moment, []).append(float(seconds))
    if "0" in points and len(points) > 1:
        start = sorted(points["0"])[len(points["0"]) // 2]
        for moment in sorted((m for m in points if m != "0"), key=float):
            late = sorted(points[moment])[len(points[moment]) // 2]
            ratio = late / start if start > 0 else 0.0
            row("one-frame capture at 60 fps from %s s against from 0" % moment,
                "%.2f s against %.2f s (medians of %d); ratio %.2f" % (late, start, len(points[moment]), ratio),
                "<= 2", "met" if ratio <= 2 else "missed")

    print("| measure | figure | goal | |")
    print("|---|---|---|---|")
    for measure, figure, goal, verdict in rows:
        print("| %s | %s | %s | %s |" % (measure, figure, goal, verdict))


if __name__ == "__main__":
    main()
