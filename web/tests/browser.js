// The page under a real browser for the tests and the benchmark: serves build-web/page/ on
// 127.0.0.1 from this process, starts Debian's headless Chromium (SwiftShader's WebGL) with
// a fresh profile and runtime folder in $TMPDIR, and drives it through the DevTools protocol
// (chrome-remote-interface); or Firefox ESR on an Xvfb of its own (llvmpipe's WebGL; headless
// Firefox has none), driven over WebDriver BiDi (a plain websocket) behind the few DevTools
// calls the tests make. Everything it starts ends with it: each browser's process group and
// each Xvfb are ended by their own pids, their folders are removed, on success, failure, a
// signal or the watchdog.
'use strict';
const childProcess = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const CDP = require('chrome-remote-interface');
const WebSocket = require('ws');

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream' };

// Serves one folder, read-only, on a free port of 127.0.0.1. server.faults (a test's) spoils
// what is served, by file name: { 'x.data': { status: 404 } } answers that status,
// { cut: N } sends the first N bytes as the whole file, { drop: N } announces the whole file
// and breaks the connection after N bytes.
function serve(folder) {
  return new Promise((resolve, reject) => {
    const server = http.createServer((request, response) => {
      const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
      const file = path.join(folder, name === '/' ? 'index.html' : name);
      const fault = server.faults[path.basename(file)] || {};
      if (!file.startsWith(folder) || !fs.existsSync(file) || !fs.statSync(file).isFile() || fault.status) {
        response.writeHead(fault.status || 404);
        response.end();
        return;
      }
      const size = fs.statSync(file).size;
      const headers = { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-store' };
      if (fault.cut !== undefined) {
        response.writeHead(200, Object.assign(headers, { 'Content-Length': fault.cut }));
        response.end(fs.readFileSync(file).subarray(0, fault.cut));
      } else if (fault.drop !== undefined) {
        response.writeHead(200, Object.assign(headers, { 'Content-Length': size }));
        response.write(fs.readFileSync(file).subarray(0, fault.drop), () => setTimeout(() => request.socket.destroy(), 200));
      } else {
        response.writeHead(200, Object.assign(headers, { 'Content-Length': size }));
        fs.createReadStream(file).pipe(response);
      }
    });
    server.faults = {};
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => resolve(server));
  });
}

const started = [];   // {pid, folder, profile} of each Chromium still running

// Chromium keeps its singleton socket in a folder of its own in $TMPDIR, named by a link in
// the profile; a Chromium that is killed leaves it behind, so it goes with the profile.
function endChromium(entry) {
  if (entry.engine === 'firefox') {
    // Only real pids: a signal to pid 0 or -1 would reach this process's group or every
    // process of the user.
    if (entry.pid > 1) {
      try { process.kill(-entry.pid, 'SIGKILL'); } catch (e) { /* already gone */ }
    }
    // Asked to end, Xvfb removes its socket and lock file in /tmp; killed, it would not.
    if (entry.xvfb > 1) {
      try { process.kill(entry.xvfb, 'SIGTERM'); } catch (e) { /* already gone */ }
    }
    fs.rmSync(entry.folder, { recursive: true, force: true });
    return;
  }
  let singleton = null;
  try { singleton = path.dirname(fs.readlinkSync(path.join(entry.profile, 'SingletonSocket'))); } catch (e) { /* none */ }
  if (entry.pid > 1) {
    try { process.kill(-entry.pid, 'SIGKILL'); } catch (e) { /* already gone */ }
  }
  fs.rmSync(entry.folder, { recursive: true, force: true });
  if (singleton && path.basename(singleton).startsWith('org.chromium.')) fs.rmSync(singleton, { recursive: true, force: true });
}

function endAll() {
  while (started.length) endChromium(started.pop());
}
process.on('exit', endAll);
for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
  process.on(signal, () => { endAll(); process.exit(128 + os.constants.signals[signal]); });
}

// Starts Chromium on about:blank; resolves to {client, entry} once its DevTools answer.
async function launch(options = {}) {
  // The profile, and the runtime folder (XDG_RUNTIME_DIR, mode 0700) that PulseAudio's
  // client in Chromium puts its own folder in. Without XDG_RUNTIME_DIR that client makes its
  // folder in $TMPDIR and links ~/.config/pulse/<machine-id>-runtime to it: left behind, and
  // the link dangling once $TMPDIR goes, so that every later run makes another.
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'qorvel-chromium-'));
  const profile = path.join(folder, 'profile');
  const runtime = path.join(folder, 'runtime');
  fs.mkdirSync(profile);
  fs.mkdirSync(runtime, { mode: 0o700 });
  const flags = [
    '--headless=new', '--no-sandbox', '--user-data-dir=' + profile,
    '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--no-first-run', '--disable-quic', '--disable-extensions', '--mute-audio',
    '--hide-scrollbars', '--autoplay-policy=no-user-gesture-required',
    // A page in the background still gets its animation frames.
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
    '--disable-backgrounding-occluded-windows',
    '--window-size=' + (options.width || 640) + ',' + (options.height || 480),
    '--remote-debugging-port=0', ...(options.flags || []), 'about:blank',
  ];
  // Its own process group, so that its helpers end with it.
  const child = childProcess.spawn(options.chromium || '/usr/bin/chromium', flags,
    { detached: true, stdio: ['ignore', 'ignore', 'pipe'], env: { ...process.env, XDG_RUNTIME_DIR: runtime } });
  const entry = { pid: child.pid, folder, profile };
  started.push(entry);
  const port = await new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error('Chromium did not start: ' + text)), 30000);
    child.stderr.on('data', (chunk) => {
      text += chunk;
      const m = /DevTools listening on ws:\/\/127\.0\.0\.1:(\d+)\//.exec(text);
      if (m) { clearTimeout(timer); resolve(Number(m[1])); }
    });
    child.on('exit', (code) => reject(new Error('Chromium ended with ' + code + ': ' + text)));
  });
  child.stderr.resume();
  const client = await CDP({ port });
  return { client, entry, child };
}

// --- Firefox ESR over WebDriver BiDi ---------------------------------------------------

// An X server of its own for one Firefox: resolves to {pid, display}. -displayfd picks a
// free display and writes its number when the server is ready.
function startXvfb(width, height) {
  return new Promise((resolve, reject) => {
    const child = childProcess.spawn('Xvfb', ['-displayfd', '3', '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp'],
      { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
    const timer = setTimeout(() => reject(new Error('Xvfb did not start')), 30000);
    child.stdio[3].on('data', (d) => { clearTimeout(timer); resolve({ pid: child.pid, child, display: ':' + String(d).trim() }); });
    child.on('exit', (code) => reject(new Error('Xvfb ended with ' + code)));
  });
}

// Preferences of a fresh profile: no first-run pages or updates, sound and fullscreen
// without asking (the tests' clicks are trusted, evaluated calls are not), downloads saved
// to the profile's own folder without a dialogue.
function firefoxPreferences(downloads) {
  const prefs = {
    'browser.shell.checkDefaultBrowser': false, 'browser.aboutwelcome.enabled': false,
    'datareporting.policy.dataSubmissionEnabled': false, 'toolkit.telemetry.reportingpolicy.firstRun': false,
    'app.update.disabledForTesting': true, 'browser.startup.homepage_override.mstone': 'ignore',
    'media.autoplay.default': 0, 'media.autoplay.blocking_policy': 0,
    'full-screen-api.allow-trusted-requests-only': false, 'full-screen-api.warning.timeout': 0,
    'full-screen-api.transition-duration.enter': '0 0', 'full-screen-api.transition-duration.leave': '0 0',
    'browser.download.folderList': 2, 'browser.download.dir': downloads, 'browser.download.useDownloadDir': true,
    'browser.download.always_ask_before_handling_new_types': false, 'browser.download.panel.shown': true,
    'browser.download.start_downloads_in_tmp_dir': false,
    // No window manager on the Xvfb gives the window focus; Firefox's own test mode does.
    'focusmanager.testmode': true,
    // The page's clock at full precision (Firefox rounds it to a millisecond otherwise), for
    // the benchmark's frame times.
    'privacy.reduceTimerPrecision': false,
  };
  return Object.entries(prefs).map(([k, v]) => `user_pref(${JSON.stringify(k)}, ${JSON.stringify(v)});\n`).join('');
}

// The DevTools calls the tests make, answered over BiDi: evaluate (the value comes back as
// JSON), navigate, the viewport and its pixel ratio, mouse clicks and keys as WebDriver
// actions, console lines, downloads (seen arriving in the profile's folder), close.
const WEBDRIVER_KEYS = { ' ': ' ', Escape: '\uE00C', F1: '\uE031', Home: '\uE011', ArrowLeft: '\uE012', ArrowRight: '\uE014',
  p: 'p', m: 'm', Pause: '\uE00B' };
function bidiClient(socket, downloads) {
  let context = null;
  let id = 0;
  const pending = new Map();
  const listeners = { console: [], exception: [], download: [] };
  socket.on('message', (message) => {
    const m = JSON.parse(message);
    if (m.id !== undefined && pending.has(m.id)) {
      const { resolve, reject } = pending.get(m.id);
      pending.delete(m.id);
      if (m.type === 'error') reject(new Error(`${m.error}: ${m.message}`));
      else resolve(m.result);
    } else if (m.method === 'log.entryAdded') {
      const e = m.params;
      if (e.type === 'javascript') listeners.exception.forEach((f) => f({ exceptionDetails: { exception: { description: e.text } } }));
      else listeners.console.forEach((f) => f({ args: [{ value: e.text }] }));
    }
  });
  socket.on('close', () => pending.forEach(({ reject }) => reject(new Error('Firefox closed the connection'))));
  const send = (method, params) => new Promise((resolve, reject) => {
    pending.set(++id, { resolve, reject });
    socket.send(JSON.stringify({ id, method, params }));
  });
  let downloadPath = null;
  const seen = new Set();
  const sizes = new Map();   // name -> size at the last look
  const watch = setInterval(() => {
    if (!downloadPath) return;
    for (const name of fs.readdirSync(downloads)) {
      if (seen.has(name) || name.endsWith('.part') || fs.existsSync(path.join(downloads, name + '.part'))) continue;
      // Firefox puts an empty file of the final name first: a download is done when its file
      // has bytes and kept its size between two looks.
      const size = fs.statSync(path.join(downloads, name)).size;
      const before = sizes.get(name);
      sizes.set(name, size);
      if (size === 0 || before !== size) continue;
      seen.add(name);
      fs.copyFileSync(path.join(downloads, name), path.join(downloadPath, name));
      listeners.download.forEach((f) => f({ state: 'completed', suggestedFilename: name }));
    }
  }, 100);
  const act = (actions) => send('input.performActions', { context, actions });
  const nothing = async () => ({});
  return {
    send,
    setContext: (c) => { context = c; },
    Page: { enable: nothing, navigate: ({ url }) => send('browsingContext.navigate', { context, url, wait: 'none' }),
      addScriptToEvaluateOnNewDocument: ({ source }) => send('script.addPreloadScript', { functionDeclaration: `() => { ${source} }` }) },
    Runtime: {
      enable: nothing,
      consoleAPICalled: (f) => listeners.console.push(f),
      exceptionThrown: (f) => listeners.exception.push(f),
      evaluate: async ({ expression }) => {
        const r = await send('script.evaluate', { expression: `Promise.resolve((${expression})).then((v) => JSON.stringify(v === undefined ? null : v))`,
          target: { context }, awaitPromise: true });
        if (r.type === 'exception') return { exceptionDetails: { text: r.exceptionDetails.text } };
        return { result: { value: JSON.parse(r.result.value) } };
      },
    },
    Emulation: {
      setDeviceMetricsOverride: ({ width, height, deviceScaleFactor }) =>
        send('browsingContext.setViewport', { context, viewport: { width, height }, devicePixelRatio: deviceScaleFactor }),
    },
    Browser: {
      setDownloadBehavior: async ({ downloadPath: where }) => { downloadPath = where; return {}; },
      downloadProgress: (f) => listeners.download.push(f),
      close: async () => { clearInterval(watch); try { await send('browser.close', {}); } catch (e) { /* closing */ } return {}; },
    },
    Input: {
      dispatchMouseEvent: ({ type, x, y }) => type !== 'mousePressed' ? nothing()
        : act([{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [
          { type: 'pointerMove', x: Math.round(x), y: Math.round(y) }, { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }] }]),
      dispatchKeyEvent: ({ type, key }) => act([{ type: 'key', id: 'keyboard',
        actions: [{ type: type === 'keyUp' ? 'keyUp' : 'keyDown', value: WEBDRIVER_KEYS[key] || key }] }]),
    },
    close: async () => { clearInterval(watch); socket.terminate(); },
  };
}

// Starts Firefox ESR on about:blank, on an Xvfb of its own (or headless: no WebGL there);
// resolves to {client, entry, child} as launch does.
async function launchFirefox(options = {}) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'qorvel-firefox-'));
  const profile = path.join(folder, 'profile');
  const downloads = path.join(folder, 'downloads');
  const runtime = path.join(folder, 'runtime');
  fs.mkdirSync(profile);
  fs.mkdirSync(downloads);
  fs.mkdirSync(runtime, { mode: 0o700 });
  fs.writeFileSync(path.join(profile, 'user.js'), firefoxPreferences(downloads));
  const entry = { engine: 'firefox', pid: 0, folder, profile, xvfb: 0 };
  started.push(entry);
  const temporary = path.join(folder, 'tmp');
  fs.mkdirSync(temporary);
  const env = { ...process.env, XDG_RUNTIME_DIR: runtime, TMPDIR: temporary, MOZ_CRASHREPORTER_DISABLE: '1' };
  if (options.headless) {
    delete env.DISPLAY;
  } else {
    const x = await startXvfb(options.screenWidth || 1280, options.screenHeight || 1024);
    entry.xvfb = x.pid;
    entry.xvfbChild = x.child;
    env.DISPLAY = x.display;
  }
  const child = childProcess.spawn('/usr/bin/firefox-esr', [...(options.headless ? ['--headless'] : []),
    '--remote-debugging-port=0', '--profile', profile, '--no-remote', '--new-instance',
    '--width', String(options.screenWidth || 1280), '--height', String(options.screenHeight || 1024), 'about:blank'],
    { detached: true, stdio: ['ignore', 'pipe', 'pipe'], env });
  entry.pid = child.pid;
  const port = await new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error('Firefox did not start: ' + text.slice(-2000))), 60000);
    const read = (chunk) => {
      text += chunk;
      const m = /WebDriver BiDi listening on ws:\/\/127\.0\.0\.1:(\d+)/.exec(text);
      if (m) { clearTimeout(timer); resolve(Number(m[1])); }
    };
    child.stderr.on('data', read);
    child.stdout.on('data', read);
    child.on('exit', (code) => reject(new Error('Firefox ended with ' + code + ': ' + text.slice(-2000))));
  });
  child.stdout.resume();
  child.stderr.resume();
  const socket = new WebSocket(`ws://127.0.0.1:${port}/session`);
  await new Promise((resolve, reject) => { socket.on('open', resolve); socket.on('error', reject); });
  const client = bidiClient(socket, downloads);
  await client.send('session.new', { capabilities: { alwaysMatch: { acceptInsecureCerts: true } } });
  await client.send('session.subscribe', { events: ['log.entryAdded'] });
  const tree = await client.send('browsingContext.getTree', {});
  client.setContext(tree.contexts[0].context);
  return { client, entry, child, engine: 'firefox' };
}

// Asks Chromium to close (it then tidies up after itself), waits up to 5 s for its process
// to end, and ends its process group in any case.
async function close(session) {
  const gone = new Promise((resolve) => {
    if (session.child.exitCode !== null || session.child.signalCode !== null) resolve();
    session.child.on('exit', resolve);
    setTimeout(resolve, 5000);
  });
  try { await session.client.Browser.close(); } catch (e) { /* gone already */ }
  try { await session.client.close(); } catch (e) { /* gone */ }
  await gone;
  const i = started.indexOf(session.entry);
  if (i >= 0) started.splice(i, 1);
  endChromium(session.entry);
  const x = session.entry.xvfbChild;
  if (x && x.exitCode === null && x.signalCode === null) {
    await new Promise((resolve) => {
      const timer = setTimeout(() => { try { x.kill('SIGKILL'); } catch (e) { /* gone */ } resolve(); }, 3000);
      x.on('exit', () => { clearTimeout(timer); resolve(); });
    });
  }
}

// Runs an expression in the page; resolves to its value (promises awaited).
async function evaluate(client, expression) {
  const result = await client.Runtime.evaluate({ expression, awaitPromise: true, returnByValue: true });
  if (result.exceptionDetails) {
    throw new Error('page: ' + (result.exceptionDetails.exception && result.exceptionDetails.exception.description
      || result.exceptionDetails.text));
  }
  return result.result.value;
}

// Polls until the expression is true; the watchdog's limit is in seconds.
async function waitFor(client, expression, seconds, what) {
  const until = Date.now() + seconds * 1000;
  for (;;) {
    if (await evaluate(client, expression)) return;
    if (Date.now() > until) throw new Error('timed out after ' + seconds + ' s waiting for ' + what);
    await new Promise((r) => setTimeout(r, 100));
  }
}

// --- PNG, 8-bit RGB, enough for the golden frames (any filter) and for writing ------------

function crc32(bytes) {
  let c = ~0;
  for (const b of bytes) {
    c ^= b;
    for (let k = 0; k < 8; k++) c = (c >>> 1) ^ (0xEDB88320 & -(c & 1));
  }
  return ~c >>> 0;
}

function readPng(file) {
  const data = fs.readFileSync(file);
  let at = 8;
  let width = 0, height = 0, colourType = 0;
  const idat = [];
  while (at < data.length) {
    const length = data.readUInt32BE(at);
    const type = data.toString('ascii', at + 4, at + 8);
    const body = data.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0) throw new Error(file + ': not 8-bit, or interlaced');
      colourType = body[9];
    } else if (type === 'IDAT') {
      idat.push(body);
    }
    at += 12 + length;
  }
  const channels = { 0: 1, 2: 3, 4: 2, 6: 4 }[colourType];
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const out = Buffer.alloc(width * height * 3);
  const row = Buffer.alloc(stride);
  const prev = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? row[x - channels] : 0;
      const b = prev[x];
      const c = x >= channels ? prev[x - channels] : 0;
      let p = line[x];
      if (filter === 1) p += a;
      else if (filter === 2) p += b;
      else if (filter === 3) p += (a + b) >> 1;
      else if (filter === 4) {
        const pa = Math.abs(b - c), pb = Math.abs(a - c), pc = Math.abs(a + b - 2 * c);
        p += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      row[x] = p & 255;
    }
    for (let x = 0; x < width; x++) {
      for (let k = 0; k < 3; k++) {
        out[(y * width + x) * 3 + k] = channels >= 3 ? row[x * channels + k] : row[x * channels];
      }
    }
    row.copy(prev);
  }
  return { width, height, rgb: out };
}

function writePng(file, rgb, width, height) {
  const chunk = (type, body) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(body.length, 0);
    head.write(type, 4, 'ascii');
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(Buffer.concat([Buffer.from(type, 'ascii'), body])), 0);
    return Buffer.concat([head, body, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;
  header[9] = 2;
  const raw = Buffer.alloc((width * 3 + 1) * height);
  for (let y = 0; y < height; y++) rgb.copy(raw, y * (width * 3 + 1) + 1, y * width * 3, (y + 1) * width * 3);
  fs.writeFileSync(file, Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]),
    chunk('IHDR', header), chunk('IDAT', zlib.deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]));
}

// RGBA rows bottom first (GL's read-back) to RGB rows top first (a picture's).
function glToRgb(rgba, width, height) {
  const rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; y++) {
    const from = (height - 1 - y) * width * 4;
    for (let x = 0; x < width; x++) {
      rgb[(y * width + x) * 3] = rgba[from + x * 4];
      rgb[(y * width + x) * 3 + 1] = rgba[from + x * 4 + 1];
      rgb[(y * width + x) * 3 + 2] = rgba[from + x * 4 + 2];
    }
  }
  return rgb;
}

module.exports = { serve, launch, launchFirefox, close, evaluate, waitFor, readPng, writePng, glToRgb };
