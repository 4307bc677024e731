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

const server = await serve(root);
const url = `http://127.0.0.1:${server.address().port}/`;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'bramble-chromium-'));
// This machine's network is closed: no background connections, no first-run pages.
const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  `--user-data-dir=${profile}`, '--autoplay-policy=user-gesture-required'];
if (process.getuid?.() === 0) args.push('--no-sandbox');  // Chromium refuses root otherwise
const browser = await puppeteer.launch({ executablePath: chromium, args, headless: true,
                                         defaultViewport: { width: 480, height: 720 } });

const sleep = ms => new Promise(r => setTimeout(r, ms));
async function command(page, line) {
  return page.evaluate(l => window.bramble.command(l), line);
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
async function open(options = {}) {
  const page = await browser.newPage();
  if (options.touch) await page.emulate({ viewport: { width: 480, height: 720, hasTouch: true,
                                                      isMobile: true }, userAgent: '' });
  page.on('pageerror', e => check(false, `no page error (${e.message})`));
  const start = Date.now();
  await page.goto(url);
  await page.waitForFunction(() => window.bramble && typeof Module !== 'undefined' &&
                                   Module.calledRun, { timeout: 30000 });
  const s = await until(page, 'the logo shows', s => s.scene === 'logo' || s.scene === 'home');
  console.log(`     first frame after ${Date.now() - start} ms`);
  return { page, s };
}
// Where a design point is on the page: the canvas shows the design area whole, centred.
async function pagePoint(page, s, p) {
  return page.evaluate((p, frame, design) => {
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
  return page.evaluate(async data => {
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
  return page.evaluate(() => new Promise(resolve => {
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
  for (const f of ['frame', 'density', 'renderer', 'effects', 'opened']) delete c[f];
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
  await page.waitForFunction(() => !window.bramble.saving(), { timeout: 10000 });
  const stored = await storedFiles(page);
  const onLogo = (await state(page)).scene === 'logo';
  check(onLogo && stored['/data/settings.db'] > 0,
        `the launch's saves are in IndexedDB during the logo (${JSON.stringify(stored)})`);
  s = await until(page, 'the home screen follows the logo', s => s.scene === 'home');

  // The game moves by the time that passes whatever the display's refresh rate (headless
  // Chromium draws some 45 frames a second, a phone 60 or 120).
  const pace = await page.evaluate(async () => {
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
  const audio = await page.evaluate(async () => {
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
  const copied = await page.waitForFunction(() => !window.bramble.saving(), { timeout: 10000 })
    .then(() => true, () => false);
  check(copied, 'the saves reach IndexedDB');
  await page.close();
  ({ page, s } = await open({ touch: true }));
  check(s.saved.SAVE_ID_INT_DIAMOND === 37, `the value is there after a reload (${s.saved.SAVE_ID_INT_DIAMOND})`);

  // 5. A touch on a phone's browser plays like a tap.
  s = await until(page, 'the home screen', s => s.scene === 'home');
  const start2 = await where(page, s, 'Panel_Start');
  await page.touchscreen.tap(start2.x, start2.y);
  s = await until(page, 'a touch on Play starts a game', s => s.scene === 'game' && s.play !== null);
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
  check(await second.page.evaluate(() => window.bramble.readOnly()), 'a second tab is read-only');
  check(!(await page.evaluate(() => window.bramble.readOnly())), 'the first tab keeps writing');
  const notice = await second.page.$eval('#notice', n => getComputedStyle(n).display !== 'none');
  check(notice, 'the second tab says so');
} catch (e) {
  check(false, `the run went through (${e.stack || e})`);
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
console.log(failures === 0 ? 'test-web: all passed' : `test-web: ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
