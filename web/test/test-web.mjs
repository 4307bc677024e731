// The browser build in a real browser: Debian's Chromium, headless, driven by puppeteer-core.
// Usage: node test-web.mjs BUILD_DIR   (what `make test-web` runs after `make web`); with
// BRAMBLE_DESKTOP naming the desktop program, a replay recorded there plays in the page too.
import puppeteer from 'puppeteer-core';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { serve } from './serve.mjs';

const root = process.argv[2] || path.resolve(import.meta.dirname, '../../build/web');
const chromium = process.env.CHROMIUM ||
  ['chromium', 'chromium-browser', 'google-chrome'].map(which).find(Boolean);
function which(name) {
  try { return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim() || null; }
  catch { return null; }
}
if (!chromium) { console.error('test-web: no chromium on PATH (set CHROMIUM)'); process.exit(1); }

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures++;
  return ok;
}

// Files the test makes fail (a blocked download), by path.
const blocked = new Set();
const server = await serve(root, 0, p => blocked.has(p));
const url = `http://127.0.0.1:${server.address().port}/`;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'bramble-chromium-'));
// This machine's network is closed: no background connections, no first-run pages. Sound waits
// for the page's first user activation, as on a desktop or a phone (Chromium's
// user-gesture-required holds back only cross-origin frames' Web Audio).
const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  `--user-data-dir=${profile}`, '--autoplay-policy=document-user-activation-required'];
if (process.getuid?.() === 0) args.push('--no-sandbox');  // Chromium refuses root otherwise
const browser = await puppeteer.launch({ executablePath: chromium, args, headless: true,
                                         defaultViewport: { width: 480, height: 720 } });

const sleep = ms => new Promise(r => setTimeout(r, ms));
// Runs fn(...args) in the page as the page's own code would, through CDP's Runtime.evaluate with
// userGesture false: puppeteer's own evaluate counts as a user gesture, which a phone player's
// page never gets for free.
const sessions = new WeakMap();
async function evaluate(page, fn, ...args) {
  if (!sessions.has(page)) sessions.set(page, await page.createCDPSession());
  const expression = `(${fn.toString()})(...${JSON.stringify(args)})`;
  const r = await sessions.get(page).send('Runtime.evaluate', {
    expression, returnByValue: true, awaitPromise: true, userGesture: false });
  if (r.exceptionDetails) {
    throw new Error(r.exceptionDetails.exception?.description || r.exceptionDetails.text);
  }
  return r.result.value;
}
// Polls fn in the page until it answers truthy; false after `ms`.
async function waitInPage(page, fn, ms = 10000, ...args) {
  const end = Date.now() + ms;
  for (;;) {
    try { if (await evaluate(page, fn, ...args)) return true; } catch { /* not loaded yet */ }
    if (Date.now() > end) return false;
    await sleep(100);
  }
}
async function command(page, line) {
  return evaluate(page, l => window.bramble.command(l), line);
}
async function state(page) {
  return JSON.parse(await command(page, 'state'));
}
async function until(page, what, test, ms = 15000) {
  const end = Date.now() + ms;
  for (;;) {
    let s = null;
    try { s = await state(page); } catch { /* not started yet */ }
    if (s && test(s)) { check(true, what); return s; }
    if (Date.now() > end) { check(false, `${what} (timed out)`); return s; }
    await sleep(100);
  }
}
// The screens the page is played on: a phone (touch only, three device pixels a CSS pixel), a
// tablet and a desktop window.
const devices = {
  phone: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
  tablet: { width: 820, height: 1180, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
  desktop: { width: 480, height: 720, deviceScaleFactor: 1 },
};
async function open(options = {}) {
  const page = await (options.context || browser).newPage();
  page.brambleDevice = devices[options.device || 'desktop'];
  if (page.brambleDevice.isMobile) {
    await page.emulate({ viewport: page.brambleDevice, userAgent: '' });
  } else {
    await page.setViewport(page.brambleDevice);
  }
  page.on('pageerror', e => check(false, `no page error (${e.message})`));
  page.brambleMissing = [];
  page.on('response', r => { if (r.status() === 404) page.brambleMissing.push(r.url()); });
  page.brambleRequests = [];
  page.on('request', r => page.brambleRequests.push(r.url()));
  page.brambleWarnings = [];
  page.on('console', m => { if (m.type() === 'warn' || m.type() === 'warning') page.brambleWarnings.push(m.text()); });
  const start = Date.now();
  await page.goto(url + (options.query || ''));
  await waitInPage(page, () => window.bramble && typeof Module !== 'undefined' && Module.calledRun,
                   30000);
  const s = await until(page, 'the logo shows', s => s.scene === 'logo' || s.scene === 'home');
  console.log(`     first frame after ${Date.now() - start} ms`);
  return { page, s };
}
// Where a design point is on the page: the canvas shows the design area whole, centred.
async function pagePoint(page, s, p) {
  return evaluate(page, (p, frame, design) => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    const k = Math.min(frame[0] / design[0], frame[1] / design[1]);
    const ox = (frame[0] - design[0] * k) / 2, oy = (frame[1] - design[1] * k) / 2;
    const px = ox + p.x * k, py = frame[1] - (oy + p.y * k);
    return { x: r.left + px * r.width / frame[0], y: r.top + py * r.height / frame[1] };
  }, p, s.frame, s.design);
}
async function where(page, s, name) {
  return pagePoint(page, s, JSON.parse(await command(page, `where ${name}`)));
}
// Distinct colours in a screenshot of the page, counted in the page itself.
async function colours(page) {
  const shot = await page.screenshot({ encoding: 'base64' });
  return evaluate(page, async data => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + data;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width; c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const px = g.getImageData(0, 0, c.width, c.height).data;
    const seen = new Set();
    for (let i = 0; i < px.length; i += 4 * 7) seen.add((px[i] << 16) | (px[i + 1] << 8) | px[i + 2]);
    return seen.size;
  }, shot);
}
// The files of the data folder as IndexedDB holds them (emscripten's IDBFS: one database per
// mount point), with their sizes in bytes.
async function storedFiles(page) {
  return evaluate(page, () => new Promise(resolve => {
    const open = indexedDB.open('/data');
    open.onerror = () => resolve({});
    open.onsuccess = () => {
      const files = {};
      try {
        const cursor = open.result.transaction(['FILE_DATA'], 'readonly')
          .objectStore('FILE_DATA').openCursor();
        cursor.onsuccess = e => {
          const c = e.target.result;
          if (!c) { resolve(files); return; }
          if (c.value && c.value.contents) files[c.key] = c.value.contents.length;
          c.continue();
        };
        cursor.onerror = () => resolve(files);
      } catch { resolve(files); }
    };
  }));
}
function freeNeighbour(play) {
  const [bx, by] = play.bird;
  const blocked = new Set(play.barriers.map(b => `${b[0]},${b[1]}`));
  for (const [dx, dy] of [[0, 1], [1, 0], [0, -1], [-1, 0]]) {
    const x = bx + dx, y = by + dy;
    if (x < 0 || y < 0 || x >= play.cols || y >= play.rows) continue;
    if (play.tiles[y][x] === '0' && !blocked.has(`${x},${y}`)) return [x, y];
  }
  return null;
}

// A state without what differs between machines or empties on reading.
function comparable(s) {
  const c = { ...s };
  for (const f of ['frame', 'density', 'renderer', 'effects', 'opened', 'app']) delete c[f];
  return JSON.stringify(c);
}
// The desktop program's seeded autoplay, recorded, and its own replay's final state.
function desktopReplay(bin, file) {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'bramble-desktop-'));
  try {
    const games = execFileSync(bin, ['--autoplay', '3', '--seed', '11', '--clock', '1900000000',
                                     '--data-dir', data, '--record', file],
                               { stdio: ['ignore', 'pipe', 'ignore'] }).toString();
    const out = execFileSync(bin, ['--headless', '--replay', file],
                             { stdio: ['ignore', 'pipe', 'ignore'] }).toString();
    const lines = out.trim().split('\n');
    return { games, state: JSON.parse(lines[lines.length - 1]) };
  } finally {
    fs.rmSync(data, { recursive: true, force: true });
  }
}
async function replayDone(page, what) {
  const end = Date.now() + 120000;
  for (;;) {
    let r = null;
    try { r = JSON.parse(await command(page, 'replay')); } catch { /* not started yet */ }
    if (r && r.replay === 'done') { check(true, what); return r; }
    if (Date.now() > end) { check(false, `${what} (timed out: ${JSON.stringify(r)})`); return r; }
    await sleep(200);
  }
}
async function audioState(page) {
  return evaluate(page, () => {
    const ctx = Module.SDL2 && Module.SDL2.audioContext;
    return ctx ? ctx.state : 'none';
  });
}
// The page's own AudioContext running within 3 s.
async function audioRuns(page) {
  for (let i = 0; i < 30; i++) {
    if (await audioState(page) === 'running') return true;
    await sleep(100);
  }
  return false;
}
// Sharp and whole: the canvas covers the viewport, backed by device pixels up to the cap of 2,
// and the game lays out for the viewport's own shape.
async function screenChecks(page, s, name) {
  const d = page.brambleDevice;
  const c = await evaluate(page, () => {
    const e = document.getElementById('canvas'), r = e.getBoundingClientRect();
    return { w: e.width, h: e.height, left: r.left, top: r.top, cw: r.width, ch: r.height };
  });
  const ratio = Math.min(2, d.deviceScaleFactor);
  check(c.left === 0 && c.top === 0 && c.cw === d.width && c.ch === d.height,
        `${name}: the canvas fills the page (${c.cw}x${c.ch} at ${c.left},${c.top})`);
  check(Math.abs(c.w - d.width * ratio) <= 1 && Math.abs(c.h - d.height * ratio) <= 1 &&
        s.frame[0] === c.w && s.frame[1] === c.h,
        `${name}: ${ratio} device pixels a CSS pixel behind it (${c.w}x${c.h}, frame ${s.frame})`);
  // The design takes the screen's own shape (at least 640 x 960 points), as on the desktop.
  const shape = (s.design[0] / s.design[1]) / (d.width / d.height);
  check(s.design[0] >= 640 && s.design[1] >= 960 && Math.abs(shape - 1) < 0.01,
        `${name}: laid out for the whole screen (design ${s.design.map(Math.round)})`);
  check(page.brambleMissing.length === 0, `${name}: no file is missing (${page.brambleMissing})`);
}

try {
  // 0. A replay recorded by the desktop program plays in the page to the same end.
  const desktop = process.env.BRAMBLE_DESKTOP;
  if (check(!!desktop && fs.existsSync(desktop), `the desktop program is there (${desktop})`)) {
    const name = `replay-${process.pid}.replay`;
    const file = path.join(root, name);
    try {
      const want = desktopReplay(desktop, file);
      const pinned = fs.readFileSync(path.resolve(import.meta.dirname,
                                                  '../../tests/data/autoplay/seed11-20-games.jsonl'))
        .toString().split('\n').slice(0, 3).join('\n');
      check(want.games.startsWith(pinned + '\n'), 'the desktop\'s recorded autoplay plays the recorded games');
      const page = await browser.newPage();
      page.on('pageerror', e => check(false, `no page error (${e.message})`));
      await page.goto(`${url}?replay=${name}`);
      await page.waitForFunction(() => window.bramble && typeof Module !== 'undefined' &&
                                       Module.calledRun, { timeout: 30000 });
      check(await command(page, 'replay speed 64') === '', 'the replay takes a faster speed');
      const r = await replayDone(page, 'the replay plays to its end in the page');
      check(r && r.matched === true && r.parted === '',
            `the page's replay ends as recorded (${JSON.stringify(r)})`);
      const got = await state(page);
      check(comparable(got) === comparable(want.state),
            'the page ends in the desktop replay\'s final state');
      // The same file dropped on the page plays again from the start.
      const text = fs.readFileSync(file).toString();
      await Promise.all([
        page.waitForNavigation({ timeout: 30000 }),
        page.evaluate(t => {
          const dt = new DataTransfer();
          dt.items.add(new File([t], 'dropped.replay'));
          window.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, cancelable: true }));
        }, text)]);
      await page.waitForFunction(() => window.bramble && typeof Module !== 'undefined' &&
                                       Module.calledRun, { timeout: 30000 });
      await command(page, 'replay speed 64');
      const d = await replayDone(page, 'a dropped replay plays');
      check(d && d.matched === true, `the dropped replay ends as recorded (${JSON.stringify(d)})`);
      check(!page.url().includes('replay='), 'a dropped replay plays without a URL');
      await page.close();
    } finally {
      fs.rmSync(file, { force: true });
    }
  }

  // 0b. The same seed plays the same game in the page as on the desktop: the bot's moves from
  // the home screen, run by the console in both.
  if (desktop && fs.existsSync(desktop)) {
    const lines = ['tap Btn_Close', 'wait 0.5', 'tap Panel_Start', 'wait 0.6', 'bot 40', 'state'];
    const data = fs.mkdtempSync(path.join(os.tmpdir(), 'bramble-desktop-'));
    const out = execFileSync(desktop, ['--headless', '--seed', '11', '--data-dir', data, '--script', '-'],
                             { input: 'wait 4\n' + lines.join('\n') + '\n',
                               stdio: ['pipe', 'pipe', 'ignore'] }).toString().trim().split('\n');
    fs.rmSync(data, { recursive: true, force: true });
    const want = JSON.parse(out[out.length - 1]).play;
    // A context of its own: a first visit, and the other pages' first visit left alone.
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.goto(`${url}?seed=11`);
    await page.waitForFunction(() => window.bramble && typeof Module !== 'undefined' &&
                                     Module.calledRun, { timeout: 30000 });
    await until(page, 'the seeded page shows the help', s => s.scene === 'home' && s.forms.includes(39));
    await sleep(1000);  // the help's opening animation is over, as after the desktop's wait
    let got = null;
    const errors = [];
    for (const line of lines) {
      got = await command(page, line);
      if (got.startsWith('error')) errors.push(`${line}: ${got.trim()}`);
    }
    check(errors.length === 0, `the seeded page takes the commands (${errors.join('; ')})`);
    const play = JSON.parse(got).play;
    check(want && play && JSON.stringify(play) === JSON.stringify(want),
          `seed 11 plays the desktop's game in the page (${play && play.score} / ${want && want.score})`);
    await context.close();
  }

  // 1. A first frame that shows something, then the home screen.
  let { page, s } = await open();
  check(await colours(page) > 20, 'the first frame is not blank');
  // The launch's own values (the install time, the first visit) reach IndexedDB unasked, and
  // during the logo already, before anything the home screen saves.
  await waitInPage(page, () => !window.bramble.saving());
  const stored = await storedFiles(page);
  const onLogo = (await state(page)).scene === 'logo';
  check(onLogo && stored['/data/settings.db'] > 0,
        `the launch's saves are in IndexedDB during the logo (${JSON.stringify(stored)})`);
  s = await until(page, 'the home screen follows the logo', s => s.scene === 'home');

  // The game moves by the time that passes whatever the display's refresh rate (headless
  // Chromium draws some 45 frames a second, a phone 60 or 120).
  const pace = await evaluate(page, async () => {
    const t0 = JSON.parse(window.bramble.command('state')).t, w0 = performance.now();
    await new Promise(r => setTimeout(r, 1500));
    const t1 = JSON.parse(window.bramble.command('state')).t, w1 = performance.now();
    return (t1 - t0) / ((w1 - w0) / 1000);
  });
  check(pace > 0.85 && pace < 1.15, `the game's clock keeps real time (${pace.toFixed(2)} s a second)`);

  // A first visit opens the help by itself; a click on its close button puts it away.
  s = await until(page, 'the first visit opens the help', s => s.forms.includes(39));
  const close = await where(page, s, 'Btn_Close');
  await page.mouse.click(close.x, close.y);
  s = await until(page, 'a click closes the help', s => !s.forms.includes(39));

  // 2. A real click on Play starts a game, and the click lets the music start.
  const start = await where(page, s, 'Panel_Start');
  await page.mouse.click(start.x, start.y);
  s = await until(page, 'Play starts a game', s => s.scene === 'game' && s.play !== null);
  check(s.music === 2, 'the game music is asked for');
  const audio = await evaluate(page, async () => {
    for (let i = 0; i < 30; i++) {
      const ctx = Module.SDL2 && Module.SDL2.audioContext;
      if (ctx && ctx.state === 'running') return 'running';
      await new Promise(r => setTimeout(r, 100));
    }
    return Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none';
  });
  check(audio === 'running', `the audio runs after the click (${audio})`);

  // 3. Three clicks on the board make three moves, read back through the page console.
  for (let i = 1; i <= 3; i++) {
    const before = (await state(page)).play;
    const cell = freeNeighbour(before);
    if (!check(cell !== null, `move ${i}: the bird has a free neighbour`)) break;
    // A real click where `cell C R` would touch, through the browser's own input.
    const at = await pagePoint(page, s,
                               JSON.parse(await command(page, `where cell ${cell[0]} ${cell[1]}`)));
    await page.mouse.click(at.x, at.y);
    const after = (await until(page, `move ${i} is made`,
                               s => s.play && s.play.steps.length >= i)).play;
    check(after.bird[0] === cell[0] && after.bird[1] === cell[1] && after.steps.length === i,
          `move ${i}: the bird lands on ${cell} with ${i} footprint(s)`);
  }

  // 4. A saved value survives a reload (the saves live on IndexedDB).
  const err = await command(page, 'save SAVE_ID_INT_DIAMOND 37');
  check(err === '', `the console saves a value (${err.trim()})`);
  // The copy to IndexedDB is asynchronous: the tab closes once it is done, as a player's would
  // have had time to.
  const copied = await waitInPage(page, () => !window.bramble.saving());
  check(copied, 'the saves reach IndexedDB');
  await page.close();
  ({ page, s } = await open({ device: 'phone' }));
  check(s.saved.SAVE_ID_INT_DIAMOND === 37, `the value is there after a reload (${s.saved.SAVE_ID_INT_DIAMOND})`);

  // 5. A touch on a phone's browser plays like a tap, and its first one starts the sound.
  s = await until(page, 'the home screen', s => s.scene === 'home');
  await screenChecks(page, s, 'phone');
  const start2 = await where(page, s, 'Panel_Start');
  // CDP touch events (touchstart, then touchend), as a finger's.
  await page.touchscreen.tap(start2.x, start2.y);
  s = await until(page, 'a touch on Play starts a game', s => s.scene === 'game' && s.play !== null);
  check(await audioRuns(page), 'the sound runs after a touch');
  const cell = freeNeighbour(s.play);
  if (check(cell !== null, 'the bird has a free neighbour')) {
    const at = await pagePoint(page, s,
                               JSON.parse(await command(page, `where cell ${cell[0]} ${cell[1]}`)));
    await page.touchscreen.tap(at.x, at.y);
    const moved = await until(page, 'a touch on the board makes a move',
                              s => s.play && s.play.steps.length >= 1);
    check(moved && moved.play.bird[0] === cell[0] && moved.play.bird[1] === cell[1],
          `the bird lands on ${cell}`);
  }

  // 6. A second tab does not write over the first one's saves.
  const second = await open();
  check(await evaluate(second.page, () => window.bramble.readOnly()), 'a second tab is read-only');
  check(!(await evaluate(page, () => window.bramble.readOnly())), 'the first tab keeps writing');
  const notice = await evaluate(second.page,
                                () => getComputedStyle(document.getElementById('notice')).display !== 'none');
  check(notice, 'the second tab says so');
  const clear = await evaluate(second.page, () => {
    const a = Module.arguments, n = document.getElementById('notice').getBoundingClientRect();
    return { points: Number(a[a.indexOf('--safe-area') + 1]), top: n.top, height: n.height };
  });
  // The HUD keeps as many design points from the top as the banner is tall (640 points span
  // the 480-pixel page).
  check(clear.top === 0 && clear.points >= Math.round(clear.height * 640 / 480) - 1,
        `the HUD keeps clear of the banner (${JSON.stringify(clear)})`);
  // A keyboard player whose first key is Escape (which browsers never count as a gesture)
  // hears the game from the next key on; a key's release is no warning in the console.
  await second.page.bringToFront();
  const before = await audioState(second.page);
  await second.page.keyboard.press('Escape');
  await second.page.keyboard.press('ArrowLeft');
  check(before !== 'running' && await audioRuns(second.page),
        `the sound runs after Escape and another key (${before}, then ${await audioState(second.page)})`);
  check(!second.page.brambleWarnings.some(w => w.includes('onKeyReleased')),
        `a key's release is no console warning (${second.page.brambleWarnings.filter(w => w.includes('Key'))})`);
  // Once the writing tab has gone, the read-only one says how to play there.
  await page.close();
  check(await waitInPage(second.page, () =>
    document.getElementById('notice').textContent.includes('reload to play here')),
        'the read-only tab says "reload to play here" once the other has gone');
  await second.page.close();

  // 7. A phone player's first visit, in a browser that has seen nothing of the game: silent
  // until the first touch, whatever that touch does, and sound from then on.
  const fresh = await browser.createBrowserContext();
  const phone = await open({ device: 'phone', context: fresh });
  s = await until(phone.page, 'a first visit on a phone', s => s.scene === 'home');
  check(await audioState(phone.page) === 'suspended',
        `the phone is silent before its first touch (${await audioState(phone.page)})`);
  // Beside the board's menu, where a touch does nothing.
  await phone.page.touchscreen.tap(8, 422);
  check(await audioRuns(phone.page), 'the sound runs after the first touch');
  check(!phone.page.brambleRequests.some(u => u.includes('zh.')),
        'an English page loads nothing of Chinese');
  // Held sideways: the game still fills the page, with a word to turn the phone.
  await phone.page.setViewport({ ...devices.phone, width: 844, height: 390, isLandscape: true });
  check(await waitInPage(phone.page, () =>
    getComputedStyle(document.getElementById('turn')).display !== 'none' &&
    document.getElementById('turn').textContent === 'Turn your phone upright to play'),
        'a phone held sideways says to turn it');
  await phone.page.setViewport(devices.phone);
  // Installable: the manifest names the icons, which are there.
  const manifest = await evaluate(phone.page, async () => {
    const m = await (await fetch(document.querySelector('link[rel=manifest]').href)).json();
    const sizes = [];
    for (const i of m.icons) if ((await fetch(i.src)).ok) sizes.push(i.sizes);
    return { display: m.display, orientation: m.orientation, sizes };
  });
  check(manifest.display === 'standalone' && manifest.orientation === 'portrait' &&
        manifest.sizes.includes('192x192') && manifest.sizes.includes('512x512'),
        `a manifest with its icons (${JSON.stringify(manifest)})`);
  // Offline: once its worker has the files, a reload without a network plays.
  check(await waitInPage(phone.page, async () => {
    const r = await navigator.serviceWorker.ready;
    return r.active && r.active.state === 'activated' && navigator.serviceWorker.controller;
  }, 20000), 'the offline copy is ready');
  await phone.page.setOfflineMode(true);
  await phone.page.reload();
  check(await waitInPage(phone.page, () => window.bramble && window.brambleFirstFrameMs > 0, 30000),
        'the game plays offline after a reload');
  await phone.page.setOfflineMode(false);
  // Changes made just before the page goes are kept: the page's going flushes them.
  for (const n of [41, 42, 43]) await command(phone.page, `save SAVE_ID_INT_DIAMOND ${n}`);
  await phone.page.close();
  const back = await open({ device: 'phone', context: fresh });
  check(back.s.saved.SAVE_ID_INT_DIAMOND === 43,
        `changes made just before the page closed are kept (${back.s.saved.SAVE_ID_INT_DIAMOND})`);
  await fresh.close();

  // Fullscreen in step with the browser: Alt+Enter asks it from the key's own event, and the
  // game's frame follows the page, on and off again.
  {
    const ctx = await browser.createBrowserContext();
    const d = await open({ device: 'desktop', context: ctx });
    for (const on of [true, false]) {
      await d.page.keyboard.down('Alt');
      await d.page.keyboard.press('Enter');
      await d.page.keyboard.up('Alt');
      const stepped = await waitInPage(d.page, on => (document.fullscreenElement !== null) === on &&
        JSON.parse(window.bramble.command('state')).frame[0] === document.getElementById('canvas').width,
      5000, on);
      check(stepped, `Alt+Enter turns fullscreen ${on ? 'on' : 'off'} with the game in step`);
    }
    await ctx.close();
  }

  // A phone's safe area (its notch and gesture bar, here 47 and 34 CSS pixels) becomes the
  // game's, in design points.
  {
    const ctx = await browser.createBrowserContext();
    const p = await ctx.newPage();
    await p.emulate({ viewport: devices.phone, userAgent: '' });
    await p.evaluateOnNewDocument(() => document.addEventListener('DOMContentLoaded', () => {
      document.getElementById('safe').style.padding = '47px 0 34px 0';
    }));
    await p.goto(url);
    const safe = await waitInPage(p, () => window.Module && Module.arguments &&
      Module.arguments[Module.arguments.indexOf('--safe-area') + 1] === String(Math.round(47 * 640 / 390)));
    check(safe, 'the phone\'s safe area is the game\'s');
    await ctx.close();
  }

  // The same on a tablet and in a desktop window.
  for (const device of ['tablet', 'desktop']) {
    const ctx = await browser.createBrowserContext();
    const t = await open({ device, context: ctx });
    await screenChecks(t.page, await until(t.page, `a ${device}'s home screen`, s => s.scene === 'home'), device);
    await ctx.close();
  }

  // 8. A download that fails: an error screen in the player's language, and a retry that plays.
  {
    const ctx = await browser.createBrowserContext();
    const p = await ctx.newPage();
    await p.emulate({ viewport: devices.phone, userAgent: '' });
    // The loading bar's highest mark before the first frame.
    await p.evaluateOnNewDocument(() => {
      window.brambleEarlyMax = 0;
      (function watch() {
        const bar = document.getElementById('progress');
        if (!window.brambleFirstFrameMs && bar) window.brambleEarlyMax = Math.max(window.brambleEarlyMax, bar.value);
        if (!window.brambleFirstFrameMs) requestAnimationFrame(watch);
      })();
    });
    blocked.add('/zh.data');
    await p.goto(url + '?lang=zh');
    const failed = await waitInPage(p, () =>
      getComputedStyle(document.getElementById('failed')).display !== 'none');
    const texts = await evaluate(p, () => ({ lang: document.documentElement.lang,
      failed: document.getElementById('failed-text').textContent,
      retry: document.getElementById('retry').textContent }));
    check(failed && texts.lang === 'zh-CN' && texts.failed.includes('失败') && texts.retry === '重试',
          `a failed download shows an error in Chinese (${JSON.stringify(texts)})`);
    blocked.clear();
    const retry = await evaluate(p, () => {
      const r = document.getElementById('retry').getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    });
    await p.touchscreen.tap(retry.x, retry.y);
    check(await waitInPage(p, () => window.bramble && window.brambleFirstFrameMs > 0, 30000),
          'the retry loads and plays');
    const early = await evaluate(p, () => window.brambleEarlyMax);
    check(early < 1, `no 100 % before the game starts (${early})`);
    await ctx.close();
  }

  // 9. The goal for a phone player's first visit: a mid-range phone (the CPU 4 times slower) on
  // "Fast 4G" (DevTools' figures: 9 Mbit/s down, 1.5 up, 165 ms) gets at most kBytesGoal on the
  // wire and its first frame within kFirstFrameGoalMs (before: 3.56 MB and 7.1 s).
  {
    const kBytesGoal = 2.6e6, kFirstFrameGoalMs = 6000;
    const ctx = await browser.createBrowserContext();
    const p = await ctx.newPage();
    await p.emulate({ viewport: devices.phone, userAgent: '' });
    const cdp = await p.createCDPSession();
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 165,
      downloadThroughput: 9e6 / 8 * 0.9, uploadThroughput: 1.5e6 / 8 * 0.9 });
    const t0 = Date.now();
    await p.goto(url);
    await waitInPage(p, () => window.brambleFirstFrameMs > 0, 60000);
    const firstFrame = Date.now() - t0;
    const bytes = await evaluate(p, () => performance.getEntriesByType('navigation')
      .concat(performance.getEntriesByType('resource'))
      .reduce((sum, e) => sum + (e.transferSize || 0), 0));
    check(bytes <= kBytesGoal, `a phone's first visit takes ${(bytes / 1e6).toFixed(2)} MB on the wire (goal ${kBytesGoal / 1e6})`);
    check(firstFrame <= kFirstFrameGoalMs,
          `its first frame on "Fast 4G" with a 4x slower CPU after ${firstFrame} ms (goal ${kFirstFrameGoalMs})`);
    await ctx.close();
  }
  // 10. A new build takes over on the next visit, whole: the old build's cache goes with it.
  {
    const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'bramble-web-'));
    fs.cpSync(root, copy, { recursive: true });
    const other = await serve(copy);
    const there = `http://127.0.0.1:${other.address().port}/`;
    const ctx = await browser.createBrowserContext();
    const visit = async () => {
      const p = await ctx.newPage();
      await p.bringToFront();
      await p.goto(there);
      await waitInPage(p, () => window.brambleFirstFrameMs > 0, 30000);
      await waitInPage(p, async () => !!(await navigator.serviceWorker.ready).active, 20000);
      return p;
    };
    const caches = p => evaluate(p, () => caches.keys());
    let p = await visit();
    const first = await caches(p);
    await p.close();
    const sw = path.join(copy, 'sw.js');
    fs.writeFileSync(sw, fs.readFileSync(sw, 'utf8').replace(/var VERSION = '[^']*'/, "var VERSION = 'next'"));
    for (const ext of ['.br', '.gz']) fs.rmSync(sw + ext, { force: true });  // now stale
    p = await visit();  // finds the new build, which waits for this page to go
    // The page asks for the check itself once it runs; when the browser's own comes first,
    // asking again starts nothing new.
    const found = await waitInPage(p, async () => {
      const r = await navigator.serviceWorker.getRegistration();
      if (r && !r.waiting && !r.installing) await r.update();
      return !!(r && r.waiting);
    }, 60000);
    check(found, `a visit finds the new build (${JSON.stringify(await evaluate(p, async () => {
      const r = await navigator.serviceWorker.getRegistration();
      return r && { active: r.active && r.active.scriptURL, installing: !!r.installing, keys: await caches.keys() };
    }))})`);
    await p.close();
    p = await visit();
    let now = [];
    for (let i = 0; i < 50 && (now = await caches(p)).join() !== 'bramble-next'; i++) await sleep(100);
    check(first.length === 1 && first[0] !== 'bramble-next' && now.join() === 'bramble-next',
          `a new build takes over on the next visit, its cache alone (${first} then ${now})`);
    await ctx.close();
    other.close();
    fs.rmSync(copy, { recursive: true, force: true });
  }

} catch (e) {
  check(false, `the run went through (${e.stack || e})`);
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
console.log(failures === 0 ? 'test-web: all passed' : `test-web: ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
