#!/usr/bin/env node
// The show's page in headless Chromium, against the desktop's golden frames and its ways of
// ending. One mode per test (tests/CMakeLists.txt registers each with CTest):
//
//   show     the whole show at 10 frames per second from 0, in one page load: at each golden
//            moment (tests/test_capture.cpp's GOLDEN_FRAMES) the page hands the canvas's
//            pixels out and they are compared with tests/golden/*.png; no GL error after the
//            start-up or in any frame; 25 space taps; the show ends by itself after its last
//            moment (status 1) and offers sync.log with the first 20 ticks, saved only when
//            its button is clicked.
//   bridges  the same comparison with one bridge of the web GL layer switched off for the
//            golden moment that needs it, in one page load that draws only the frames it
//            compares: each must then fail its tolerance, and a control frame pass.
//   flow     the page as a person meets it, on the real clock: the start screen with the
//            show's name, space answering nothing, Yes (fullscreen), no pointer and no text
//            over the picture, F1 out and back in, the browser leaving fullscreen by itself
//            (the show goes on), space taps, Escape (status 0), the sync log saved by its
//            button; then a HiDPI window of another shape: the 4:3 picture centred at the
//            screen's pixels; then a picture and the soundtrack that do not decode: one
//            console line each, nothing on the page, one notice after the show.
//   clean    no text on the page at 5, 30 and 60 s at five sizes from a phone to 2560x1440,
//            no toolchain line on the console; a touch screen's hint and controls.
//   failures each way loading can fail, with the page's message (a table of cases).
//   watch    the watching keys and ?from=T on the fixed-step clock.
//
// usage: page_test.js MODE PAGE_DIR REPO_DIR OUT_DIR
//   chromium (the default): headless, SwiftShader's WebGL; firefox: Firefox ESR on an Xvfb,
//   llvmpipe's WebGL (show and flow; the other modes are Chromium's, and failures also
//   opens a headless Firefox, which has no WebGL).
//   OUT_DIR gets the browser's frames and Mesa | browser | difference strips as PNG.
// Figures per golden frame: MAD (mean absolute difference per channel, 0-255), RMSE (per
// cent of full scale) and 1px RMSE (each pixel may match any pixel of the other picture
// within one pixel: the two rasterisers' edge pixels are forgiven, a wrong colour is not).
// A frame passes when its 1px RMSE is at most its tolerance: 2 per cent, 5 for the two frames
// of the blurred wave grids (measured: 0.06-0.88 % for the eleven others, 2.5 and 3.4 % for
// those; their textures are minified without mipmaps, where SwiftShader and llvmpipe pick
// different texels, and the blur smears the difference over the frame).
'use strict';
const fs = require('fs');
const path = require('path');
const browser = require('./browser');

const TOLERANCE = 2;                                          // 1px RMSE, per cent
const LOOSER = { greets_wave_grids: 5, wave_grids: 5 };        // per golden frame
const GOLDEN_FPS = 10;
const SHOW_END_TIME = 237.119583;
const TAPS = 25;                 // space taps in the whole show; the log keeps the first 20
const SYNC_TICK_CAPACITY = 20;

const [mode, pageDir, repoDir, outDir, engine = 'chromium'] = process.argv.slice(2);
if (!mode || !outDir) {
  console.error('usage: page_test.js show|bridges|flow|clean|failures|watch PAGE_DIR REPO_DIR OUT_DIR [chromium|firefox]');
  process.exit(2);
}
fs.mkdirSync(outDir, { recursive: true });

// The golden moments, from the desktop test that owns them.
function goldenFrames() {
  const text = fs.readFileSync(path.join(repoDir, 'tests/test_capture.cpp'), 'utf8');
  const table = text.slice(text.indexOf('GOLDEN_FRAMES[] = {'), text.indexOf('};', text.indexOf('GOLDEN_FRAMES[] = {')));
  return [...table.matchAll(/\{(\d+), "(\w+)"\}/g)].map((m) => ({ frame: Number(m[1]), name: m[2] }));
}

// (MAD, RMSE %, 1px RMSE %) of two RGB pictures of one size.
function difference(a, b, width, height) {
  let total = 0, squares = 0, shifted = 0;
  for (let p = 0; p < width * height; p++) {
    let direct = 0;
    for (let k = 0; k < 3; k++) {
      const d = a[p * 3 + k] - b[p * 3 + k];
      total += Math.abs(d);
      direct += d * d;
    }
    squares += direct;
    let best = direct;
    if (direct > 3 * 8 * 8) {
      const x = p % width, y = (p - x) / width;
      for (let ny = Math.max(0, y - 1); ny <= Math.min(height - 1, y + 1); ny++) {
        for (let nx = Math.max(0, x - 1); nx <= Math.min(width - 1, x + 1); nx++) {
          const q = (ny * width + nx) * 3;
          let s = 0;
          for (let k = 0; k < 3; k++) s += (a[p * 3 + k] - b[q + k]) ** 2;
          best = Math.min(best, s);
        }
      }
    }
    shifted += best;
  }
  const n = width * height * 3;
  return { mad: total / n, rmse: Math.sqrt(squares / n) / 2.55, rmse1px: Math.sqrt(shifted / n) / 2.55 };
}

// Mesa | browser | 4x difference, side by side.
function writeStrip(file, mesa, web, width, height) {
  const strip = Buffer.alloc(width * 3 * height * 3);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      for (let k = 0; k < 3; k++) {
        const i = (y * width + x) * 3 + k;
        const row = y * width * 9;
        strip[row + x * 3 + k] = mesa[i];
        strip[row + (width + x) * 3 + k] = web[i];
        strip[row + (2 * width + x) * 3 + k] = Math.min(255, 4 * Math.abs(mesa[i] - web[i]));
      }
    }
  }
  browser.writePng(file, strip, width * 3, height);
}

// Compares the frames handed out with the golden pictures; prints one row each.
function judge(shots, goldens, label, expectPass) {
  let failures = 0;
  for (const g of goldens) {
    const shot = shots.get(g.frame);
    if (!shot) {
      console.log(`${label.padEnd(12)} ${g.name.padEnd(18)} frame ${g.frame}: not handed out`);
      failures++;
      continue;
    }
    const golden = browser.readPng(path.join(repoDir, 'tests/golden', g.name + '.png'));
    const rgb = browser.glToRgb(shot.rgba, shot.width, shot.height);
    browser.writePng(path.join(outDir, `${label}-${g.name}.png`), rgb, shot.width, shot.height);
    if (shot.width !== golden.width || shot.height !== golden.height) {
      console.log(`${label.padEnd(12)} ${g.name.padEnd(18)} ${shot.width}x${shot.height}, not ${golden.width}x${golden.height}`);
      failures++;
      continue;
    }
    writeStrip(path.join(outDir, `${label}-${g.name}-strip.png`), golden.rgb, rgb, golden.width, golden.height);
    const d = difference(golden.rgb, rgb, golden.width, golden.height);
    const tolerance = LOOSER[g.name] || TOLERANCE;
    const within = d.rmse1px <= tolerance;
    const ok = within === expectPass;
    if (!ok) failures++;
    console.log(`${label.padEnd(12)} ${g.name.padEnd(18)} MAD ${d.mad.toFixed(2).padStart(6)}  RMSE ${d.rmse.toFixed(2).padStart(6)} %` +
      `  1px ${d.rmse1px.toFixed(2).padStart(6)} %  ${within ? 'within' : 'beyond'} ${tolerance} %  ${ok ? 'ok' : 'FAIL'}`);
  }
  return failures;
}

// Page-side hook: the frames handed out wait in window.shots (base64 RGBA) until taken.
const INSTALL_FRAME_HOOK = `(() => {
  window.shots = {};
  webShell.onFrame = (frame, rgba, width, height) => {
    let text = '';
    for (let i = 0; i < rgba.length; i += 0x8000) text += String.fromCharCode.apply(null, rgba.subarray(i, i + 0x8000));
    window.shots[frame] = { width, height, data: btoa(text) };
  };
  return true;
})()`;

async function takeShots(client, shots) {
  const ready = await browser.evaluate(client, 'Object.keys(window.shots || {})');
  for (const key of ready) {
    const s = await browser.evaluate(client, `(() => { const s = window.shots[${key}]; delete window.shots[${key}]; return s; })()`);
    shots.set(Number(key), { width: s.width, height: s.height, rgba: Buffer.from(s.data, 'base64') });
  }
}

async function click(client, selector) {
  const box = await browser.evaluate(client, `(() => { const r = document.querySelector('${selector}').getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; })()`);
  for (const type of ['mousePressed', 'mouseReleased']) {
    await client.Input.dispatchMouseEvent({ type, x: box.x, y: box.y, button: 'left', clickCount: 1 });
  }
}

const KEYS = {
  ' ': { key: ' ', code: 'Space', windowsVirtualKeyCode: 32, text: ' ' },
  Escape: { key: 'Escape', code: 'Escape', windowsVirtualKeyCode: 27 },
  F1: { key: 'F1', code: 'F1', windowsVirtualKeyCode: 112 },
  p: { key: 'p', code: 'KeyP', windowsVirtualKeyCode: 80, text: 'p' },
  m: { key: 'm', code: 'KeyM', windowsVirtualKeyCode: 77, text: 'm' },
  ArrowLeft: { key: 'ArrowLeft', code: 'ArrowLeft', windowsVirtualKeyCode: 37 },
  ArrowRight: { key: 'ArrowRight', code: 'ArrowRight', windowsVirtualKeyCode: 39 },
  Home: { key: 'Home', code: 'Home', windowsVirtualKeyCode: 36 },
};
async function press(client, name) {
  const k = KEYS[name];
  await client.Input.dispatchKeyEvent(Object.assign({ type: k.text ? 'keyDown' : 'rawKeyDown' }, k));
  await client.Input.dispatchKeyEvent(Object.assign({ type: 'keyUp' }, k, { text: undefined }));
}

// Starts a browser at a size (flags: Chromium's own, for a browser without some feature).
async function startBrowser(width, height, scale, flags, which = engine) {
  const session = which === 'firefox' ? await browser.launchFirefox({ screenWidth: Math.max(1280, width + 64), screenHeight: Math.max(1024, height + 200) })
    : which === 'firefox-headless' ? await browser.launchFirefox({ headless: true })
    : await browser.launch({ width, height, flags });
  const { client } = session;
  await Promise.all([client.Page.enable(), client.Runtime.enable()]);
  await client.Emulation.setDeviceMetricsOverride({ width, height, deviceScaleFactor: scale, mobile: false });
  await client.Browser.setDownloadBehavior({ behavior: 'allow', downloadPath: outDir, eventsEnabled: true });
  session.downloads = [];
  client.Browser.downloadProgress((e) => { if (e.state === 'completed') session.downloads.push(e); });
  session.lines = [];
  client.Runtime.consoleAPICalled((e) => session.lines.push(e.args.map((a) => a.value).join(' ')));
  client.Runtime.exceptionThrown((e) => session.lines.push('exception: ' + e.exceptionDetails.exception.description));
  return session;
}

async function navigate(session, query) {
  await session.client.Page.navigate({ url: query.includes('://') ? query : `http://127.0.0.1:${server.address().port}/${query}` });
}

// Opens the page at a size and waits for its question.
async function openPage(query, width, height, scale) {
  const session = await startBrowser(width, height, scale);
  await navigate(session, query);
  await browser.waitFor(session.client, "document.body && document.body.dataset.state === 'ask'", 120, 'the question');
  return session;
}

// Clicks the log's button on the end screen and waits for the download; '' when none came.
async function saveSyncLog(session) {
  const before = session.downloads.length;
  await click(session.client, '#sync-log');
  const until = Date.now() + 10000;
  while (session.downloads.length === before && Date.now() < until) await sleep(100);
  const file = path.join(outDir, 'sync.log');
  return session.downloads.length > before && fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : '';
}

// The text a visitor can see on the page (hidden screens and scripts have none).
const VISIBLE_TEXT = "document.body.innerText.replace(/\\s+/g, ' ').trim()";

// The sync log in the desktop's format: the title, a rule, then "Tick: N: S.SSSSSS seconds."
function checkSyncLog(text, count, problems) {
  const lines = text.split('\n');
  if (lines[0] !== 'Syncronisation Log:' || lines[1] !== '-------------------') problems.push('sync log: bad heading');
  const ticks = lines.slice(2).filter((l) => l !== '');
  if (ticks.length !== count) problems.push(`sync log: ${ticks.length} ticks, not ${count}`);
  let last = -1;
  ticks.forEach((l, i) => {
    const m = /^Tick: (\d+): (\d+\.\d{6}) seconds\.$/.exec(l);
    if (!m || Number(m[1]) !== i) problems.push('sync log: bad line: ' + l);
    else if (Number(m[2]) < last) problems.push('sync log: ticks out of order: ' + l);
    else last = Number(m[2]);
  });
  return ticks;
}

let server;

async function runShow() {
  const goldens = goldenFrames();
  const endFrame = Math.floor(SHOW_END_TIME * GOLDEN_FPS) + 1;   // the first frame after the end
  const query = `?fps=${GOLDEN_FPS}&check=gl&shots=${goldens.map((g) => g.frame).join(',')}`;
  const started = Date.now();
  const session = await openPage(query, 640, 480, 1);
  const { client } = session;
  await browser.evaluate(client, INSTALL_FRAME_HOOK);
  await click(client, '#no');
  const shots = new Map();
  const problems = [];
  // Taps spread over the show, each sent once the page has drawn that many frames.
  const tapAt = Array.from({ length: TAPS }, (_, i) => 40 + i * 90);
  let taps = 0;
  let lastReport = Date.now();
  for (;;) {
    const state = await browser.evaluate(client, '({ state: document.body.dataset.state, frames: webShell.frames })');
    await takeShots(client, shots);
    while (taps < TAPS && state.frames >= tapAt[taps]) {
      await press(client, ' ');
      taps++;
    }
    if (state.state === 'ended') break;
    if (process.env.WEB_PROGRESS && Date.now() - lastReport > 10000) {
      lastReport = Date.now();
      console.log(`show: frame ${state.frames} after ${((lastReport - started) / 1000).toFixed(0)} s`);
    }
    if (Date.now() - started > 1500 * 1000) throw new Error('the show did not end in 1500 s');
    await new Promise((r) => setTimeout(r, 100));
  }
  await takeShots(client, shots);
  const result = await browser.evaluate(client, `({ status: webShell.status, frames: webShell.frames,
    errors: webShell.glErrors, log: webShell.syncLog, drawMs: webShell.drawMs, times: webShell.frameTimes })`);
  const seconds = (Date.now() - started) / 1000;
  if (result.status !== 1) problems.push(`status ${result.status}, not 1 (the show's end)`);
  if (result.frames !== endFrame) problems.push(`${result.frames} frames drawn before the end, not ${endFrame}`);
  for (const [frame, error] of result.errors) problems.push(`GL error 0x${error.toString(16)} ${frame < 0 ? 'after the start-up' : 'in frame ' + frame}`);
  if (result.log === null) problems.push('no sync log offered');
  else {
    const ticks = checkSyncLog(result.log, Math.min(taps, SYNC_TICK_CAPACITY), problems);
    // Each tick is the show time of the frame after the tap: a whole number of tenths.
    for (const l of ticks) {
      const t = Number(/: (\d+\.\d+) seconds/.exec(l)[1]);
      if (Math.abs(t * GOLDEN_FPS - Math.round(t * GOLDEN_FPS)) > 1e-3) problems.push('sync log: not a frame time: ' + l);
    }
    // Offered, not saved: nothing arrives until the button is clicked.
    await sleep(1500);
    if (session.downloads.length !== 0) problems.push('sync.log was downloaded before it was asked for');
    const downloaded = await saveSyncLog(session);
    if (downloaded === '') problems.push('sync.log was not downloaded when asked for');
    else if (downloaded !== result.log) problems.push('the downloaded sync.log differs from the log offered');
  }
  await browser.close(session);
  const failures = judge(shots, goldens, 'bridges on', true);
  const ms = result.drawMs.slice().sort((a, b) => a - b);
  console.log(`show: ${result.frames} frames in ${seconds.toFixed(1)} s (page load included); frame drawing median ` +
    `${ms[ms.length >> 1].toFixed(1)} ms, slowest ${ms[ms.length - 1].toFixed(1)} ms; ${taps} taps`);
  for (const p of problems) console.log('FAIL: ' + p);
  return failures + problems.length;
}

// Each bridge off just for the golden moment that shows what it bridges, all in one page
// load (the layer hands its state over when a bridge switches between frames): the frame
// must then miss its tolerance. Only the frames compared are drawn (only=shots: the others
// are worked out, their geometry dropped), and a control moment with every bridge on must
// still match, so the misses are the bridges' doing. The hints are off from the start: the
// start-up must then leave GL_INVALID_ENUM behind.
const NEGATIVES = [
  { bridge: 'spheremap', golden: 'blurred_plane', what: 'the tube without its sphere map' },
  { bridge: 'immediate', golden: 'wide_view_eyes', what: 'scrambled triangles in the landscape' },
  { bridge: 'intensity', golden: 'cube_lattice', what: 'the lattice blurred from copies that fail', from: 1251 },
  { bridge: 'light', golden: 'greets_wave_grids', what: 'the logo and the grids lit from a direction' },
];
const CONTROL = 'zeziv';

async function runBridges() {
  const goldens = goldenFrames();
  const plan = NEGATIVES.map((n) => Object.assign({}, n, { frame: goldens.find((g) => g.name === n.golden).frame }));
  const control = goldens.find((g) => g.name === CONTROL);
  const off = ['hint'].concat(plan.map((n) => `${n.bridge}@${n.from || n.frame}-${n.frame + 1}`));
  const frames = plan.map((n) => n.frame).concat(control.frame).sort((a, b) => a - b);
  const last = frames[frames.length - 1];
  const started = Date.now();
  const session = await openPage(`?fps=${GOLDEN_FPS}&check=gl&only=shots&shots=${frames.join(',')}&off=${off.join(',')}`, 640, 480, 1);
  const { client } = session;
  await browser.evaluate(client, INSTALL_FRAME_HOOK);
  await click(client, '#no');
  const shots = new Map();
  while (!shots.has(last)) {
    await takeShots(client, shots);
    if (Date.now() - started > 900 * 1000) throw new Error(`no frame ${last} in 900 s`);
    await new Promise((r) => setTimeout(r, 100));
  }
  const errors = await browser.evaluate(client, 'webShell.glErrors');
  await browser.close(session);
  let failures = judge(shots, [control], 'bridges on', true);
  console.log('             (the control: every bridge on, only this frame drawn)');
  for (const n of plan) {
    failures += judge(shots, [goldens.find((g) => g.name === n.golden)], n.bridge + ' off', false);
    console.log(`             (${n.what})`);
  }
  const startUp = errors.filter(([frame]) => frame < 0).map(([, e]) => e);
  const hinted = startUp.length > 0 && startUp.every((e) => e === 0x500);
  console.log(`hint off     start-up GL errors: ${startUp.map((e) => '0x' + e.toString(16)).join(' ') || 'none'}  ${hinted ? 'ok' : 'FAIL'}`);
  console.log(`bridges: ${last + 1} frames in ${((Date.now() - started) / 1000).toFixed(1)} s (page load included)`);
  return failures + (hinted ? 0 : 1);
}

async function main() {
  server = await browser.serve(path.resolve(pageDir));
  try {
    const failures = mode === 'show' ? await runShow() : mode === 'bridges' ? await runBridges()
      : mode === 'flow' ? await runFlow() : mode === 'clean' ? await runClean()
      : mode === 'failures' ? await runFailures() : mode === 'watch' ? await runWatch() : (() => { throw new Error('unknown mode ' + mode); })();
    console.log(failures === 0 ? `web ${mode}: passed` : `web ${mode}: ${failures} check(s) failed`);
    return failures === 0 ? 0 : 1;
  } finally {
    server.close();
  }
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function runFlow() {
  const problems = [];
  const expect = (ok, what) => { if (!ok) problems.push(what); console.log(`flow: ${ok ? 'ok  ' : 'FAIL'} ${what}`); };
  const session = await openPage('', 640, 480, 1);
  const { client } = session;
  const fullscreenId = "(document.fullscreenElement ? document.fullscreenElement.id : '')";
  const asked = await browser.evaluate(client, `[document.querySelector('#ask h1').textContent,
    [...document.querySelectorAll('#ask button')].map((b) => b.textContent).join('/'), document.getElementById('ask').hidden,
    ${VISIBLE_TEXT}]`);
  expect(asked[0] === 'FullScreen?' && asked[1] === 'Yes/No' && !asked[2] && /^Qorvel demo FullScreen\?/.test(asked[3]) &&
    /F1 switches fullscreen/.test(asked[3]), `the start screen names the show and asks "FullScreen?" with Yes and No, and the keys (${asked[3]})`);
  // Space on the question records nothing and answers nothing, though Yes has the focus.
  await press(client, ' ');
  await sleep(500);
  expect(await browser.evaluate(client, "document.body.dataset.state === 'ask' && document.activeElement.id === 'yes'"),
    'space on the question answers nothing');
  await click(client, '#yes');
  await browser.waitFor(client, 'webShell.frames > 20', 60, 'the show to start');
  // Firefox on an Xvfb without a window manager never has its window made active, and it
  // grants fullscreen only to an active window; nor has it a sound device there. There the
  // page must say so and play on in the window, silently.
  const windowOnly = engine === 'firefox';
  const refusedLine = () => session.lines.filter((l) => /^window: fullscreen refused/.test(l)).length;
  if (windowOnly) {
    expect(await browser.evaluate(client, fullscreenId) === '' && refusedLine() === 1,
      'Yes, where fullscreen is refused: one console line, the show plays in the window');
  } else {
    expect(await browser.evaluate(client, fullscreenId) === 'show', 'Yes: the show is fullscreen');
  }
  const playing = await browser.evaluate(client, `({ cursor: getComputedStyle(document.getElementById('canvas')).cursor, text: ${VISIBLE_TEXT} })`);
  expect(playing.cursor === 'none' && playing.text === '', `while the show plays: no pointer, no text (${playing.cursor}, "${playing.text}")`);
  const audio = await browser.evaluate(client, `({ state: webShell.audio.context.state, playing: !!webShell.audio.source,
    seconds: webShell.audio.buffer ? webShell.audio.buffer.duration : 0, problem: webShell.audio.problem })`);
  expect(audio.playing && (audio.state === 'running' || windowOnly) && Math.abs(audio.seconds - SHOW_END_TIME) < 5,
    `the soundtrack plays through Web Audio (${audio.state}, ${audio.seconds.toFixed(1)} s decoded${audio.problem ? ', ' + audio.problem : ''})`);
  if (windowOnly) {
    await press(client, 'F1');
    await sleep(500);
    const after = await browser.evaluate(client, "({ state: document.body.dataset.state, fullscreen: !!document.fullscreenElement })");
    expect(after.state === 'show' && !after.fullscreen && refusedLine() === 2, 'F1, where fullscreen is refused: one more line, the show goes on');
  } else {
    await press(client, 'F1');
    await sleep(500);
    expect(await browser.evaluate(client, fullscreenId) === '', 'F1: out of fullscreen');
    await press(client, 'F1');
    await sleep(500);
    expect(await browser.evaluate(client, fullscreenId) === 'show', 'F1 again: fullscreen');
    // In fullscreen, Escape is the browser's: it leaves fullscreen, the show goes on.
    await press(client, 'Escape');
    await browser.evaluate(client, 'document.fullscreenElement ? document.exitFullscreen().then(() => true) : true');
    const before = await browser.evaluate(client, 'webShell.frames');
    await sleep(1000);
    const after = await browser.evaluate(client, "({ frames: webShell.frames, state: document.body.dataset.state })");
    expect(after.state === 'show' && after.frames > before, 'Escape in fullscreen only leaves fullscreen: the show goes on');
  }
  for (let i = 0; i < 3; i++) {
    await press(client, ' ');
    await sleep(400);
  }
  const shown = await browser.evaluate(client, 'webShell.demoSeconds');
  await press(client, 'Escape');
  await browser.waitFor(client, "document.body.dataset.state === 'ended'", 30, 'the end after Escape');
  const end = await browser.evaluate(client, `({ status: webShell.status, log: webShell.syncLog,
    text: document.getElementById('ended-text').textContent, offered: !document.getElementById('sync-offer').hidden,
    notice: !document.getElementById('ended-notice').hidden, lines: webShell.lines.join('\\n') })`);
  expect(end.status === 0 && end.text === 'You left the show.', 'Escape outside fullscreen ends the show (status 0)');
  await sleep(1500);
  expect(end.offered && session.downloads.length === 0, 'the sync log is offered by a button, not downloaded unasked');
  const downloaded = await saveSyncLog(session);
  expect(downloaded !== '' && downloaded === end.log, 'the button saves the log as sync.log');
  const logProblems = [];
  const ticks = checkSyncLog(downloaded, 3, logProblems);
  const times = ticks.map((l) => Number(/: (\d+\.\d+) seconds/.exec(l)[1]));
  expect(logProblems.length === 0 && times.every((t) => t > 0 && t <= shown + 1),
    `the sync log holds the 3 taps in the desktop's format (${times.join(', ')} s)${logProblems.length ? ': ' + logProblems.join('; ') : ''}`);
  const complaints = (end.lines + '\n' + session.lines.join('\n')).split('\n')
    .filter((l) => /music:|textures:|window:|sync:|effects:|GL error|exception|WARNING|TODO/.test(l))
    .filter((l) => !(windowOnly && /^window: fullscreen refused/.test(l)));
  expect(complaints.length === 0 && !end.notice, 'no complaint on the console or the page' + (complaints.length ? ': ' + [...new Set(complaints)].join(' | ') : ''));
  await browser.close(session);

  // A HiDPI screen and a wide window: the drawing buffer has the screen's pixels, the 4:3
  // picture is centred in it with black bars, as the desktop fits it.
  const wide = await openPage('?fps=10&shots=100', 800, 450, 2);
  await browser.evaluate(wide.client, INSTALL_FRAME_HOOK);
  await click(wide.client, '#no');
  const shots = new Map();
  const started = Date.now();
  while (!shots.has(100) && Date.now() - started < 120000) {
    await takeShots(wide.client, shots);
    await sleep(100);
  }
  await browser.close(wide);
  const shot = shots.get(100);
  expect(shot && shot.width === 1600 && shot.height === 900, `the canvas draws at 1600x900 for 800x450 at devicePixelRatio 2 (${shot ? shot.width + 'x' + shot.height : 'no frame'})`);
  if (shot) {
    const rgb = browser.glToRgb(shot.rgba, shot.width, shot.height);
    browser.writePng(path.join(outDir, 'hidpi-intro_terrain.png'), rgb, shot.width, shot.height);
    let bars = 0, picture = 0;
    for (let y = 0; y < 900; y++) {
      for (let x = 0; x < 1600; x++) {
        const i = (y * 1600 + x) * 3;
        const level = rgb[i] + rgb[i + 1] + rgb[i + 2];
        if (x < 200 || x >= 1400) bars = Math.max(bars, level);
        else picture += level;
      }
    }
    const golden = browser.readPng(path.join(repoDir, 'tests/golden/intro_terrain.png'));
    const goldenMean = golden.rgb.reduce((a, b) => a + b, 0) / (640 * 480);
    const pictureMean = picture / (1200 * 900);
    expect(bars === 0 && Math.abs(pictureMean - goldenMean) < 0.1 * goldenMean,
      `the picture is the centred 1200x900 (bars black: ${bars === 0}; brightness ${pictureMean.toFixed(1)} against the golden frame's ${goldenMean.toFixed(1)})`);
  }

  // Bad content: a picture and the soundtrack that do not decode. The picture becomes the
  // checker after one console line naming it, the show plays silently after one line, and
  // goes on with nothing over the picture; once it is over the page says there were lines.
  const spoilt = await openPage('?fps=10&spoil=data/intro/zeziv.jpg,Brem4-192.mp3', 640, 480, 1);
  await click(spoilt.client, '#no');
  await browser.waitFor(spoilt.client, 'webShell.frames > 20', 60, 'the show without its picture');
  const seen = await browser.evaluate(spoilt.client, VISIBLE_TEXT);
  const said = spoilt.lines.filter((l) => /^(textures|music):/.test(l));
  await press(spoilt.client, 'Escape');
  await browser.waitFor(spoilt.client, "document.body.dataset.state === 'ended'", 30, 'the end after Escape');
  const notice = await browser.evaluate(spoilt.client, "document.getElementById('ended-notice').hidden ? '' : document.getElementById('ended-notice').textContent");
  await browser.close(spoilt);
  expect(said.length === 2 && /^textures: cannot decode data\/intro\/zeziv\.jpg \(.+\)$/.test(said[0]) &&
    said[1] === 'music: cannot decode Brem4-192.mp3' && seen === '',
    `a bad picture and a bad soundtrack: one console line each, nothing on the page, and the show goes on (${said.join(' | ')})`);
  expect(/^Part of the show did not play as made \(2 lines in the browser's console\)\.$/.test(notice),
    `after the show, one short notice of them (${notice})`);
  return problems.length;
}

// The page while the show plays, at the sizes people watch at: no text on it at 5, 30 and
// 60 s of show time (only the frames at those moments are drawn, to get there quickly), the
// toolchain's lines nowhere, not even on the console. Then a touch screen: its hint, and a
// tap bringing up fullscreen and the way out.
const SIZES = [[1280, 720, 1], [1920, 1080, 1], [800, 450, 2], [375, 667, 2], [2560, 1440, 1]];
const MOMENTS = [5, 30, 60];

async function runClean() {
  const problems = [];
  const expect = (ok, what) => { if (!ok) problems.push(what); console.log(`clean: ${ok ? 'ok  ' : 'FAIL'} ${what}`); };
  const session = await startBrowser(640, 480, 1);
  const { client } = session;
  for (const [width, height, scale] of SIZES) {
    await client.Emulation.setDeviceMetricsOverride({ width, height, deviceScaleFactor: scale, mobile: width < 500 });
    session.lines.length = 0;
    await navigate(session, `?fps=2&only=shots&shots=${MOMENTS.map((t) => t * 2).join(',')}`);
    await browser.waitFor(client, "document.body && document.body.dataset.state === 'ask'", 120, 'the question');
    await click(client, '#no');
    const texts = [];
    for (const t of MOMENTS) {
      await browser.waitFor(client, `webShell.demoSeconds >= ${t}`, 120, `${t} s of the show`);
      texts.push(await browser.evaluate(client, VISIBLE_TEXT));
    }
    const noise = session.lines.filter((l) => /emscripten|TODO|WARNING/.test(l));
    expect(texts.every((t) => t === '') && noise.length === 0,
      `${width}x${height} at ${scale}: no text on the page at ${MOMENTS.join(', ')} s, no toolchain line on the console` +
      (texts.some((t) => t) ? ` ("${texts.join('" "')}")` : '') + (noise.length ? ` (${noise.join(' | ')})` : ''));
  }
  // A phone: the hint talks of taps, and a tap brings up the controls; "End the show" ends it.
  await client.Emulation.setDeviceMetricsOverride({ width: 375, height: 667, deviceScaleFactor: 2, mobile: true });
  await client.Emulation.setTouchEmulationEnabled({ enabled: true, maxTouchPoints: 5 });
  await navigate(session, '?fps=10');
  await browser.waitFor(client, "document.body && document.body.dataset.state === 'ask'", 120, 'the question');
  const hint = await browser.evaluate(client, "document.getElementById('hint').textContent");
  expect(/^Tap the picture/.test(hint), `a touch screen's hint talks of taps (${hint})`);
  await tap(client, '#no');
  await browser.waitFor(client, 'webShell.frames > 10', 60, 'the show to start');
  await tap(client, '#canvas');
  await sleep(300);
  const controls = await browser.evaluate(client, VISIBLE_TEXT);
  expect(/^Fullscreen\s*End the show$/.test(controls), `a tap shows fullscreen and the way out (${controls})`);
  await tap(client, '#control-fullscreen');
  await sleep(500);
  expect(await browser.evaluate(client, "document.fullscreenElement && document.fullscreenElement.id === 'show'"),
    'the fullscreen control fills the screen');
  await tap(client, '#control-end');
  await browser.waitFor(client, "document.body.dataset.state === 'ended'", 30, 'the end after "End the show"');
  expect(await browser.evaluate(client, 'webShell.status === 0 && !document.fullscreenElement'),
    '"End the show" ends it as Escape does, out of fullscreen');
  await browser.close(session);
  return problems.length;
}

async function tap(client, selector) {
  const box = await browser.evaluate(client, `(() => { const r = document.querySelector('${selector}').getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; })()`);
  await client.Input.dispatchTouchEvent({ type: 'touchStart', touchPoints: [{ x: box.x, y: box.y }] });
  await client.Input.dispatchTouchEvent({ type: 'touchEnd', touchPoints: [] });
}

// The watching keys on the fixed-step clock (?fps=10), with the desktop's rules: ?from=T
// lands on the frame a run from 0 draws (a golden frame); P stops the frames and the music;
// paused, Right shows the frame ten seconds on and stays paused; P again goes on from the
// frame after it; Left runs from 0 again and lands ten seconds back; Home goes to 0; M mutes.
async function runWatch() {
  const problems = [];
  const expect = (ok, what) => { if (!ok) problems.push(what); console.log(`watch: ${ok ? 'ok  ' : 'FAIL'} ${what}`); };
  const golden = goldenFrames().find((g) => g.name === 'cube_lattice');
  const from = golden.frame / GOLDEN_FPS;
  const session = await openPage(`?fps=${GOLDEN_FPS}&from=${from}&check=gl&shots=0`, 640, 480, 1);
  const { client } = session;
  await browser.evaluate(client, INSTALL_FRAME_HOOK);
  const started = Date.now();
  await click(client, '#no');
  const shots = new Map();
  while (!shots.has(0) && Date.now() - started < 120000) {
    await takeShots(client, shots);
    await sleep(100);
  }
  console.log(`watch: ?from=${from} drew its first frame after ${((Date.now() - started) / 1000).toFixed(1)} s`);
  expect(judge(shots, [Object.assign({}, golden, { frame: 0 })], `from=${from}`, true) === 0,
    `?from=${from}: the first frame drawn is the golden frame ${golden.frame} of a run from 0`);
  const state = () => browser.evaluate(client, `({ frames: webShell.frames, t: webShell.demoSeconds, paused: webShell.isPaused,
    title: document.title, playing: !!webShell.audio.source, muted: !!webShell.audio.muted, text: ${VISIBLE_TEXT} })`);
  await press(client, 'p');
  await sleep(300);
  const paused = await state();
  await sleep(700);
  const later = await state();
  expect(paused.paused && later.frames === paused.frames && !later.playing && later.title === 'Qorvel demo (paused)' && later.text === '',
    `P: no frame drawn, the music stopped, the title says so, nothing on the page (${paused.frames} -> ${later.frames} frames)`);
  await press(client, 'ArrowRight');
  await browser.waitFor(client, `webShell.demoSeconds >= ${paused.t + 9.9}`, 60, 'the seek while paused');
  const seen = await state();
  const shownAt = await browser.evaluate(client, 'webShell.frameTimes.length');
  // The clock had moved on to the frame after the last one drawn (paused.t); ten seconds from
  // there is a frame of the fixed step, as a run from 0 would draw it.
  const onStep = Math.abs(seen.t * GOLDEN_FPS - Math.round(seen.t * GOLDEN_FPS)) < 1e-3;
  expect(seen.paused && onStep && seen.t > paused.t + 10 && seen.t <= paused.t + 10.2 + 1e-3 && !seen.playing &&
    seen.frames === paused.frames, `paused, Right shows the frame at ${seen.t.toFixed(2)} s (${paused.t.toFixed(2)} drawn last) and stays paused`);
  await press(client, 'p');
  await browser.waitFor(client, `webShell.frameTimes.length > ${shownAt + 1}`, 30, 'the show going on');
  const next = await browser.evaluate(client, `webShell.frameTimes[${shownAt}]`);
  expect(Math.abs(next - (seen.t + 0.1)) < 1e-3 && (await state()).playing,
    `P again: the show goes on from the frame after it (${next.toFixed(2)} s), with its music`);
  // Where Left counts from: the frame on the canvas when it is pressed (the seek may land
  // within a few frames).
  const before = await browser.evaluate(client, 'webShell.frameTimes[webShell.frameTimes.length - 1]');
  await press(client, 'ArrowLeft');
  await browser.waitFor(client, `webShell.frameTimes[webShell.frameTimes.length - 1] < ${before - 5}`, 60, 'the seek back');
  const back = await browser.evaluate(client, `webShell.frameTimes[webShell.frameTimes.length - 1]`);
  expect(back > 0 && back < before - 9 && back > before - 11, `Left runs from 0 again and lands ten seconds back (${before.toFixed(1)} -> ${back.toFixed(1)} s)`);
  await press(client, 'm');
  await sleep(300);
  expect((await state()).muted && await browser.evaluate(client, 'webShell.audio.gain.gain.value === 0'), 'M mutes the music');
  await press(client, 'Home');
  await browser.waitFor(client, 'webShell.frameTimes[webShell.frameTimes.length - 1] < 1', 60, 'the start');
  const errors = await browser.evaluate(client, 'webShell.glErrors');
  expect(errors.length === 0, `Home: back to 0; no GL error on the way${errors.length ? ' (' + JSON.stringify(errors) + ')' : ''}`);
  await browser.close(session);
  return problems.length;
}

// The page's failures, each told within a few seconds, in words, with what to do, and
// "Try again" only where loading once more can help. One browser for most: the server spoils
// a file, or the page is opened as a file; one browser started without WebGL; a browser
// without Web Audio still plays, after saying it will be silent.
const FAILURES = [
  { what: 'the show\'s folder missing', faults: { 'qorvel-demo.data': { status: 404 } },
    says: /qorvel-demo\.data did not arrive: the server answered 404.*copy all four files/, retry: false },
  { what: 'the show\'s folder cut short', faults: { 'qorvel-demo.data': { cut: 3000000 } },
    says: /qorvel-demo\.data arrived cut short: 2\.9 of 6\.\d MB\. Try again/, retry: true },
  { what: 'the connection broken', faults: { 'qorvel-demo.data': { drop: 2000000 } },
    says: /qorvel-demo\.data stopped arriving after 1\.\d MB\. Check the connection/, retry: true },
  { what: 'the program missing', faults: { 'qorvel-demo.wasm': { status: 404 } },
    says: /qorvel-demo\.wasm did not arrive: the server answered 404/, retry: false },
  { what: 'the program cut short', faults: { 'qorvel-demo.wasm': { cut: 50000 } },
    says: /qorvel-demo\.wasm\) is damaged or was cut short: this browser cannot compile it/, retry: false },
  { what: 'the page\'s script missing', faults: { 'qorvel-demo.js': { status: 404 } },
    says: /qorvel-demo\.js did not arrive: the server answered 404/, retry: false },
  { what: 'the page opened as a file', file: true,
    says: /opened as a file.*Serve its folder with a web server/, retry: false },
  { what: 'a browser without WebGL', flags: ['--disable-3d-apis'],
    says: /offers no WebGL.*another browser/, retry: false },
  { what: 'Firefox headless (no WebGL there)', engine: 'firefox-headless',
    says: /offers no WebGL.*another browser/, retry: false },
];
const FAIL_WITHIN = 5;   // seconds

async function runFailures() {
  const problems = [];
  const expect = (ok, what) => { if (!ok) problems.push(what); console.log(`failures: ${ok ? 'ok  ' : 'FAIL'} ${what}`); };
  const sessions = new Map();
  for (const c of FAILURES) {
    const key = (c.engine || 'chromium') + ' ' + (c.flags || []).join(' ');
    if (!sessions.has(key)) sessions.set(key, await startBrowser(640, 480, 1, c.flags, c.engine || 'chromium'));
    const session = sessions.get(key);
    server.faults = c.faults || {};
    const started = Date.now();
    await navigate(session, c.file ? 'file://' + path.resolve(pageDir, 'index.html') : '');
    let seen = null;
    try {
      await browser.waitFor(session.client, "document.body && ['failed', 'ask'].includes(document.body.dataset.state)", 30, 'an answer');
      seen = await browser.evaluate(session.client, `({ state: document.body.dataset.state, text: ${VISIBLE_TEXT},
        retry: !document.getElementById('retry').hidden })`);
    } catch (e) { seen = { state: 'none', text: String(e.message), retry: false }; }
    const seconds = (Date.now() - started) / 1000;
    expect(seen.state === 'failed' && c.says.test(seen.text) && seen.retry === c.retry && seconds < FAIL_WITHIN,
      `${c.what}: ${seconds.toFixed(1)} s, "${seen.text}"${c.retry ? ' (Try again)' : ''}`);
  }
  server.faults = {};
  // No Web Audio: said on the question, and the show plays silently.
  const session = sessions.get('chromium ');
  await session.client.Page.addScriptToEvaluateOnNewDocument({ source: 'delete window.AudioContext; delete window.webkitAudioContext;' });
  await navigate(session, '');
  await browser.waitFor(session.client, "document.body && document.body.dataset.state === 'ask'", 60, 'the question');
  const notice = await browser.evaluate(session.client, "document.getElementById('ask-notice').hidden ? '' : document.getElementById('ask-notice').textContent");
  await click(session.client, '#no');
  await browser.waitFor(session.client, 'webShell.frames > 10', 60, 'the silent show');
  expect(/no Web Audio: the show will play without its music/.test(notice) &&
    session.lines.some((l) => /^music: no sound device/.test(l)), `a browser without Web Audio: "${notice}", and the show plays`);
  for (const s of sessions.values()) await browser.close(s);
  return problems.length;
}

main().then((status) => process.exit(status), (error) => {
  console.error('web: ' + (error.stack || error));
  process.exit(1);
});
