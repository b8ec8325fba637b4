// The page under a real browser for the tests and the benchmark: serves build-web/page/ on
// 127.0.0.1 from this process, starts Debian's headless Chromium (SwiftShader's WebGL) with
// a fresh profile and runtime folder in $TMPDIR, and drives it through the DevTools protocol
// (chrome-remote-interface). Everything it starts ends with it: Chromium's process group is
// ended by its leader's pid, its folders are removed, on success, failure, a signal or the
// watchdog.
'use strict';
const childProcess = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const CDP = require('chrome-remote-interface');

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
  let singleton = null;
  try { singleton = path.dirname(fs.readlinkSync(path.join(entry.profile, 'SingletonSocket'))); } catch (e) { /* none */ }
  try { process.kill(-entry.pid, 'SIGKILL'); } catch (e) { /* already gone */ }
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

module.exports = { serve, launch, close, evaluate, waitFor, readPng, writePng, glToRgb };
