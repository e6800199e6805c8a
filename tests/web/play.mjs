// Plays the browser build in Debian's Chromium with software WebGL, as a phone: a touch screen,
// a portrait viewport at pixel ratio 2. Taps to start, lets the bot play level 1 for a few
// seconds, then checks that frames were drawn (a screenshot that is not blank), that the army
// moved, that the first tap started the sound and that no error reached the console. Then opens
// the page as a person does, without ?level=, and taps "Level 3" on the level-choice screen.
// Prints one JSON line with the download size, the time to the first frame and the frame rate.
// Usage: node play.mjs SITE_FOLDER [SECONDS] [SCREENSHOT.png]
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from '../../scripts/serve-web.mjs';
import { launchChromium } from './browser.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const site = path.resolve(process.argv[2] || path.join(here, '../../build-web'));
const seconds = Number(process.argv[3] || 5);
const screenshotPath = process.argv[4];

const failures = [];
let passed = 0;
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (ok) ++passed;
  else failures.push(what);
}

// The screenshot decoded by the page itself: how many distinct colours (to 4 bits a channel) and
// how much of the picture the commonest one covers.
async function pictureSpread(page, png) {
  return page.evaluate(async (base64) => {
    const image = new Image();
    image.src = 'data:image/png;base64,' + base64;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const pixels = context.getImageData(0, 0, image.width, image.height).data;
    const counts = new Map();
    for (let i = 0; i < pixels.length; i += 4) {
      const key = ((pixels[i] >> 4) << 8) | ((pixels[i + 1] >> 4) << 4) | (pixels[i + 2] >> 4);
      counts.set(key, (counts.get(key) || 0) + 1);
    }
    return { colours: counts.size, commonest: Math.max(...counts.values()) / (pixels.length / 4) };
  }, png.toString('base64'));
}

const server = await serve(site, 0);
const url = `http://127.0.0.1:${server.address().port}/?level=1&bot`;
const browser = await launchChromium();
let result = {};
try {
  const context = await browser.newContext({
    viewport: { width: 360, height: 740 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true,
  });
  const page = await context.newPage();
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('requestfailed', (r) => errors.push(`request failed: ${r.url()}`));
  const transfers = [];
  page.on('requestfinished', async (r) => {
    const sizes = await r.sizes().catch(() => null);
    if (sizes) transfers.push({ url: r.url(), bytes: sizes.responseBodySize + sizes.responseHeadersSize });
  });

  await page.goto(url);
  await page.waitForFunction(() => window.phalanx.ready || document.getElementById('loading').classList.contains('failed'),
                             null, { timeout: 30000 });
  const readyMs = await page.evaluate(() => window.phalanx.readyMs);
  check(readyMs !== null, 'the game drew its first frame');

  const soundState = () => page.evaluate(() => (typeof AL !== 'undefined' && AL.currentCtx ? AL.currentCtx.audioCtx.state : 'none'));
  // Headless Chromium lets sound start without a gesture; a phone would not. So the sound is
  // suspended here as a phone's browser would keep it, and the tap must resume it.
  await page.evaluate(() => typeof AL !== 'undefined' && AL.currentCtx && AL.currentCtx.audioCtx.suspend());
  const soundBefore = await soundState();
  // The level holds until the first touch, and the page's bot waits for it too.
  const held = await page.evaluate(() => window.phalanx.army);
  await page.waitForTimeout(500);
  const stillHeld = await page.evaluate(() => window.phalanx.army);
  check(held !== null && stillHeld !== null && held[1] === stillHeld[1], 'the army waits for the first tap');
  const box = await page.locator('#canvas').boundingBox();
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height * 0.75);
  const start = await page.evaluate(() => ({ ...window.phalanx, t: performance.now() }));
  await page.waitForTimeout(seconds * 1000);
  const end = await page.evaluate(() => ({ ...window.phalanx, t: performance.now() }));
  const fps = (end.frames - start.frames) / ((end.t - start.t) / 1000);

  const picture = await page.locator('#canvas').screenshot();
  if (screenshotPath) writeFileSync(screenshotPath, picture);
  const spread = await pictureSpread(page, picture);
  check(spread.colours >= 24 && spread.commonest < 0.97,
        `the picture is not blank (${spread.colours} colours, commonest ${(100 * spread.commonest).toFixed(1)}%)`);
  const moved = start.army && end.army ? Math.hypot(end.army[0] - start.army[0], end.army[1] - start.army[1]) : 0;
  check(moved > 1, `the army moved (${moved.toFixed(2)} units in ${seconds} s)`);
  const sound = await soundState();
  check(soundBefore === 'suspended' && sound === 'running', `the first tap started the sound (${soundBefore}, then ${sound})`);
  check(errors.length === 0, `no error reached the console${errors.length ? ': ' + errors.join(' | ') : ''}`);

  const transferBytes = transfers.reduce((sum, t) => sum + t.bytes, 0);
  const files = Object.fromEntries(transfers.map((t) => [path.basename(new URL(t.url).pathname) || 'index.html', t.bytes]));

  // The event log outlives the page: the game's save put it in the browser's own database,
  // where the next visit reads it back from. (Events are only written at a level's end, so the
  // log of a few seconds of play is empty, but it is there.)
  const folder = '/home/web_user/.local/share/phalanx';
  await page.waitForFunction(() => !Module.phalanxSaving(), null, { timeout: 10000 });
  const stored = await page.evaluate((dir) => new Promise((resolve) => {
    const open = indexedDB.open(dir);
    open.onerror = () => resolve(false);
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains('FILE_DATA')) return resolve(false);
      const get = db.transaction('FILE_DATA').objectStore('FILE_DATA').get(dir + '/events.log');
      get.onsuccess = () => resolve(Boolean(get.result));
      get.onerror = () => resolve(false);
    };
  }), folder);
  check(stored, 'the event log is saved in the browser\'s storage');

  // The sound button at the HUD's top right, tapped as a player would: the game's sound goes to
  // zero gain, the page remembers it across a reload, and a second tap brings the sound back.
  const gain = () => page.evaluate(() => (typeof AL !== 'undefined' && AL.currentCtx ? AL.currentCtx.gain.gain.value : null));
  const tapSoundButton = async () => {
    const c = await page.evaluate(() => {
      const canvas = document.getElementById('canvas');
      return { w: canvas.width, h: canvas.height };
    });
    const b = await page.locator('#canvas').boundingBox();
    // The HUD scales by the screen's shorter side against 1080; the button is 100 across, 40 in
    // from the top right corner.
    const s = Math.min(c.w, c.h) / 1080, cssPerPixel = b.width / c.w;
    await page.touchscreen.tap(b.x + (c.w - 90 * s) * cssPerPixel, b.y + 90 * s * cssPerPixel);
    await page.waitForTimeout(400);
  };
  const gainBefore = await gain();
  await tapSoundButton();
  const gainMuted = await gain();
  check(gainBefore === 1 && gainMuted === 0, `the sound button mutes the game (gain ${gainBefore}, then ${gainMuted})`);
  await page.waitForFunction(() => !Module.phalanxSaving(), null, { timeout: 10000 });
  await page.reload();
  await page.waitForFunction(() => window.phalanx.ready, null, { timeout: 30000 });
  await page.waitForTimeout(400);
  const gainReloaded = await gain();
  check(gainReloaded === 0, `the page remembers the muted sound after a reload (gain ${gainReloaded})`);
  // The reloaded level waits for its first tap, as at the start.
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height * 0.75);
  await page.waitForTimeout(400);
  await tapSoundButton();
  const gainBack = await gain();
  check(gainBack === 1, `a second tap brings the sound back (gain ${gainBack})`);

  const size = await page.evaluate(() => ({ width: document.getElementById('canvas').width,
                                            height: document.getElementById('canvas').height }));
  result = {
    transfer_bytes: transferBytes,
    files,
    first_frame_ms: Math.round(readyMs),
    fps: Number(fps.toFixed(1)),
    frame_median_ms: Number(end.frameMs.toFixed(2)),
    canvas: `${size.width}x${size.height}`,
  };

  // Without ?level= the game opens on its level-choice screen over level 1; a tap on "Level 3",
  // centred at 0.44 of the height from the bottom, loads level 3.
  const chooser = await browser.newContext({
    viewport: { width: 360, height: 740 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true,
  });
  const choosing = await chooser.newPage();
  const choiceErrors = [];
  choosing.on('pageerror', (e) => choiceErrors.push(String(e)));
  await choosing.goto(`http://127.0.0.1:${server.address().port}/`);
  await choosing.waitForFunction(() => window.phalanx.ready, null, { timeout: 30000 });
  check(await choosing.evaluate(() => window.phalanx.level) === 1, 'without ?level= the page opens over level 1');
  const screen = await choosing.locator('#canvas').boundingBox();
  await choosing.touchscreen.tap(screen.x + screen.width / 2, screen.y + screen.height * (1 - 0.44));
  const chosen = await choosing.waitForFunction(() => window.phalanx.level === 3, null, { timeout: 10000 })
    .then(() => true, () => false);
  check(chosen && choiceErrors.length === 0, `a tap on "Level 3" of the level-choice screen loads level 3${choiceErrors.length ? ': ' + choiceErrors.join(' | ') : ''}`);
  await chooser.close();

  // A desktop browser in full screen: the canvas is exactly the screen's size at pixel ratio 1.
  // The game must draw into the whole canvas, not into the size it was first given.
  const desktop = await browser.newContext({ viewport: { width: 1280, height: 720 }, deviceScaleFactor: 1 });
  const wide = await desktop.newPage();
  await wide.goto(`http://127.0.0.1:${server.address().port}/?level=1`);
  await wide.waitForFunction(() => window.phalanx.ready, null, { timeout: 30000 });
  await wide.waitForTimeout(300);
  const drawn = await wide.evaluate(() => {
    const canvas = document.getElementById('canvas');
    const gl = canvas.getContext('webgl2');
    return { buffer: [canvas.width, canvas.height], viewport: Array.from(gl.getParameter(gl.VIEWPORT)),
             screen: [screen.width, screen.height] };
  });
  check(drawn.buffer.join('x') === '1280x720' && drawn.viewport.join(',') === '0,0,1280,720',
        `a canvas the size of the screen is drawn whole (buffer ${drawn.buffer.join('x')}, viewport ${drawn.viewport.join(',')}, screen ${drawn.screen.join('x')})`);
  await desktop.close();
} finally {
  await browser.close();
  server.close();
}
console.log(JSON.stringify(result));
console.log(`web: ${passed} passed, ${failures.length} failed`);
process.exit(failures.length ? 1 : 0);
