#!/usr/bin/env node
// bench/run's browser rows: the whole show in headless Chromium (SwiftShader's WebGL) at a
// fixed step, every frame waiting until the GL has drawn it (a one-pixel read) so that its
// time covers the drawing, and the cost of a frame in the same stretches of each act as qorvel-bench's
// (parsed from bench/bench_main.cpp). During the second act's stretch Chromium's sampling
// profiler runs; its heaviest functions say where a frame's time goes. With `firefox`, the same
// in Firefox ESR on an Xvfb of its own (llvmpipe's WebGL): the page's own cost apart from
// SwiftShader's.
// Prints "key value..." lines for bench/table.py:
//   web_frame NAME MEDIAN_MS P99_MS COUNT          (at 640x480, the desktop bench's size)
//   web_show FRAMES SECONDS
//   web_profile STRETCH SHARE_PER_CENT FUNCTION (WHERE)
//   web_frame_at SIZE NAME MEDIAN_MS P99_MS COUNT  (at another size; no profile)
//   web_show_at SIZE FRAMES SECONDS
//   firefox_frame NAME MEDIAN_MS P99_MS COUNT      (Firefox, 640x480; its clock counts whole ms)
//   firefox_show FRAMES SECONDS
// usage: bench_web.js PAGE_DIR REPO_DIR FPS [WIDTHxHEIGHT] [chromium|firefox]
'use strict';
const fs = require('fs');
const path = require('path');
const browser = require('./browser');

const [pageDir, repoDir, fpsText, sizeText = '640x480', engine = 'chromium'] = process.argv.slice(2);
const firefox = engine === 'firefox';
const fps = Number(fpsText || 25);
const [width, height] = sizeText.split('x').map(Number);
const atDesktopSize = width === 640 && height === 480;
const frameKey = firefox ? 'firefox_frame' : atDesktopSize ? 'web_frame' : `web_frame_at ${sizeText}`;
const showKey = firefox ? 'firefox_show' : atDesktopSize ? 'web_show' : `web_show_at ${sizeText}`;
const PROFILED = 'second_act';
const TOP = 8;

function stretches() {
  const text = fs.readFileSync(path.join(repoDir, 'bench/bench_main.cpp'), 'utf8');
  return [...text.matchAll(/\{"(\w+)", ([\d.]+), ([\d.]+)\}/g)].map((m) => ({ name: m[1], from: Number(m[2]), to: Number(m[3]) }));
}

function percentiles(values) {
  const v = values.slice().sort((a, b) => a - b);
  const median = v.length % 2 ? v[v.length >> 1] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
  return { median, p99: v[Math.max(0, Math.ceil(0.99 * v.length) - 1)] };
}

// Self time per function of a CPU profile, heaviest first.
function heaviest(profile) {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const self = new Map();
  let total = 0;
  profile.samples.forEach((id, i) => {
    const dt = profile.timeDeltas[i] || 0;
    const f = byId.get(id).callFrame;
    const where = f.url ? path.basename(f.url) : 'native';
    const key = `${f.functionName || '(anonymous)'} (${where})`;
    self.set(key, (self.get(key) || 0) + dt);
    total += dt;
  });
  return [...self.entries()].sort((a, b) => b[1] - a[1]).slice(0, TOP).map(([key, t]) => ({ key, share: 100 * t / total }));
}

async function main() {
  const server = await browser.serve(path.resolve(pageDir));
  const session = firefox ? await browser.launchFirefox({ screenWidth: Math.max(1280, width + 64), screenHeight: Math.max(1024, height + 200) })
    : await browser.launch({ width, height });
  const { client } = session;
  try {
    await Promise.all([client.Page.enable(), client.Runtime.enable(), firefox || client.Profiler.enable()]);
    await client.Emulation.setDeviceMetricsOverride({ width, height, deviceScaleFactor: 1, mobile: false });
    await client.Page.navigate({ url: `http://127.0.0.1:${server.address().port}/?fps=${fps}&finish=1` });
    await browser.waitFor(client, "document.body && document.body.dataset.state === 'ask'", 120, 'the question');
    await browser.evaluate(client, "document.getElementById('no').click(), true");
    const profiled = stretches().find((s) => s.name === PROFILED);
    let profiling = atDesktopSize && !firefox ? 'before' : 'done';
    const started = Date.now();
    for (;;) {
      const state = await browser.evaluate(client, '({ state: document.body.dataset.state, t: webShell.demoSeconds })');
      if (profiling === 'before' && state.t >= profiled.from) {
        await client.Profiler.setSamplingInterval({ interval: 200 });
        await client.Profiler.start();
        profiling = 'on';
      } else if (profiling === 'on' && state.t >= profiled.to) {
        const { profile } = await client.Profiler.stop();
        for (const h of heaviest(profile)) console.log(`web_profile ${PROFILED} ${h.share.toFixed(1)} ${h.key.replace(/ /g, '_')}`);
        profiling = 'done';
      }
      if (state.state === 'ended') break;
      if (Date.now() - started > 3000 * 1000) throw new Error('the show did not end in 3000 s');
      await new Promise((r) => setTimeout(r, 50));
    }
    const r = await browser.evaluate(client, '({ ms: webShell.drawMs, t: webShell.frameTimes })');
    for (const s of stretches()) {
      const values = r.ms.filter((_, i) => r.t[i] >= s.from && r.t[i] < s.to);
      const p = values.length ? percentiles(values) : { median: 0, p99: 0 };
      console.log(`${frameKey} ${s.name} ${p.median.toFixed(2)} ${p.p99.toFixed(2)} ${values.length}`);
    }
    console.log(`${showKey} ${r.ms.length} ${(r.ms.reduce((a, b) => a + b, 0) / 1000).toFixed(3)}`);
  } finally {
    await browser.close(session);
    server.close();
  }
}

main().then(() => process.exit(0), (error) => {
  console.error('bench: ' + (error.stack || error));
  process.exit(1);
});
