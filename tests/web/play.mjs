// Plays the browser build in Debian's Chromium with software WebGL as a person on a phone would:
// a 390 x 844 touch screen at pixel ratio 2, every button pressed by a tap where the page says it
// is (window.phalanx.buttons), never by calling into the game.
//
// Both play at ?speed=4, four times faster than real time: the same game in fewer seconds.
// 1. The random pilot with a seed that loses level 2: the page opens on the level-choice screen,
//    "Level 2" is tapped, the level waits for its first tap, a 0 ms tap starts it (and the sound),
//    the army runs until the lose panel shows, its Restart and Levels buttons stand apart upright
//    and turned to landscape, Restart is tapped, and the level is back: level 2,
//    no coins, every soldier full size, waiting. (Level 1 cannot be lost: its 8 swordsmen beat
//    its 5 archers whatever gates and traps the army takes.)
// 2. Level 1 with the autopilot: each level is started by a 0 ms tap and played to its
//    level-complete panel, whose coins must equal the HUD's count; Next is tapped and the next
//    level loads, through level 5 and back to level 1.
// 3. Without ?level= the page opens on the level-choice screen; a tap on "Level 3" loads it.
// Also checks that the picture is not blank, that the event log reached the browser's storage and
// that no error reached the console, and prints one JSON line with the download size, the time to
// the first frame, the frame rate and each level's play time.
// Usage: node play.mjs SITE_FOLDER [SCREENSHOT_FOLDER]
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from '../../scripts/serve-web.mjs';
import { launchChromium } from './browser.mjs';
import { buttonGap, check, finish } from './checks.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const site = path.resolve(process.argv[2] || path.join(here, '../../build-web'));
const shots = process.argv[3] ? path.resolve(process.argv[3]) : null;
if (shots) mkdirSync(shots, { recursive: true });

// Level 2 played by the random pilot with this seed ends in the lose panel (phalanx-sim play 2
// --bot random --seed 5 says so; the page steps the game as headless runs do, so it plays the same).
const losingLevel = 2, losingSeed = 5;
// The game runs four times faster than real time (?speed=4: the same fixed steps, more of them
// per frame); the longest level takes 80 s of game time.
const speed = 4;
const levelTimeoutMs = 120000;
// Two buttons closer than this (CSS pixels) read as one.
const minButtonGap = 8;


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

const state = (page) => page.evaluate(() => ({ ...window.phalanx, t: performance.now() }));

async function screenshot(page, name) {
  const png = await page.locator('#canvas').screenshot();
  if (shots) writeFileSync(path.join(shots, name), png);
  return png;
}

// A tap of 0 ms at a point of the page (CSS pixels): finger down and up in one go.
async function tap(page, x, y) {
  await page.touchscreen.tap(x, y);
}

// Taps the middle of the shown button whose name holds `word`; false when there is none.
async function tapButton(page, word) {
  const buttons = await page.evaluate(() => window.phalanx.buttons);
  const b = buttons.find((button) => button.name.includes(word));
  if (!b) return false;
  await tap(page, b.x + b.width / 2, b.y + b.height / 2);
  return true;
}

// Waits until the page's state satisfies `test` (a function of window.phalanx, run in the page).
async function waitFor(page, test, timeout, arg = null) {
  try {
    await page.waitForFunction(test, arg, { timeout, polling: 100 });
    return true;
  } catch {
    return false;
  }
}

// The army stands still over half a second and the game says it is paused: the level waits for
// its first tap.
async function armyWaits(page) {
  const before = await state(page);
  await page.waitForTimeout(1000);
  const after = await state(page);
  const waits = before.army !== null && after.army !== null && before.army[1] === after.army[1] &&
                after.frames > before.frames && !after.running;
  if (!waits) console.log(`     (army ${JSON.stringify(before.army)} then ${JSON.stringify(after.army)}, frames ${before.frames} then ${after.frames}, running ${after.running})`);
  return waits;
}

// The sound context exists (the game makes it once its first frame is on the screen).
async function soundContextMade(page) {
  return waitFor(page, () => typeof AL !== 'undefined' && Boolean(AL.currentCtx), 5000);
}

async function openPage(browser, query, errors, transfers) {
  const context = await browser.newContext({
    viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true,
  });
  const page = await context.newPage();
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('requestfailed', (r) => errors.push(`request failed: ${r.url()}`));
  if (transfers) {
    page.on('requestfinished', async (r) => {
      const sizes = await r.sizes().catch(() => null);
      if (sizes) transfers.push({ url: r.url(), bytes: sizes.responseBodySize + sizes.responseHeadersSize });
    });
  }
  await page.goto(`${baseUrl}/?${query}`);
  await page.waitForFunction(() => window.phalanx.ready || document.getElementById('loading').classList.contains('failed'),
                             null, { timeout: 30000 });
  return page;
}

const server = await serve(site, 0);
const baseUrl = `http://127.0.0.1:${server.address().port}`;
const browser = await launchChromium();
const errors = [];
const transfers = [];
let result = {};
try {
  // ---- 1. chosen, lost, restarted
  const page = await openPage(browser, `bot=random&seed=${losingSeed}&speed=${speed}`, errors, transfers);
  const readyMs = await page.evaluate(() => window.phalanx.readyMs);
  check(readyMs !== null, 'the game drew its first frame');
  const offered = await waitFor(page, (n) => window.phalanx.buttons.some((b) => b.name === `Level${n}`), 5000, losingLevel);
  check(offered, `without ?level= the page opens on the level-choice screen`);
  const soundState = () => page.evaluate(() => (typeof AL !== 'undefined' && AL.currentCtx ? AL.currentCtx.audioCtx.state : 'none'));
  // The sound context comes after the first frame, but before the player can tap: a phone's
  // browser lets only a tap's own event handler resume it. Headless Chromium lets sound start
  // without a gesture; a phone would not. So the sound is suspended here as a phone's browser
  // would keep it, and the first tap (on the level-choice screen) must resume it.
  check(await soundContextMade(page), 'the sound context is made before the first tap');
  await page.evaluate(() => AL.currentCtx.audioCtx.suspend());
  const soundBefore = await soundState();
  check(await tapButton(page, `Level${losingLevel}`), `the level-choice screen shows a Level ${losingLevel} button`);
  await waitFor(page, (n) => window.phalanx.level === n, 10000, losingLevel);
  const sound = await soundState();
  const first = await state(page);
  check(first.level === losingLevel && first.panel === null && first.coins === 0 && first.soldiers > 0,
        `tapping it loaded level ${losingLevel} with no panel (level ${first.level}, panel ${first.panel}, ${first.soldiers} soldiers)`);

  check(await armyWaits(page), 'the army waits for the first tap');
  const box = await page.locator('#canvas').boundingBox();
  await tap(page, box.x + box.width / 2, box.y + box.height * 0.75);
  const start = await state(page);
  await page.waitForTimeout(1000);
  const running = await state(page);
  const moved = start.army && running.army ? Math.hypot(running.army[0] - start.army[0], running.army[1] - start.army[1]) : 0;
  check(running.running && moved > 1, `a 0 ms tap started the level (the army moved ${moved.toFixed(2)} units in 1 s)`);
  const fps = (running.frames - start.frames) / ((running.t - start.t) / 1000);
  check(soundBefore === 'suspended' && sound === 'running', `the first tap started the sound (${soundBefore}, then ${sound})`);
  const spread = await pictureSpread(page, await screenshot(page, `web-level${losingLevel}-run.png`));
  check(spread.colours >= 24 && spread.commonest < 0.97,
        `the picture is not blank (${spread.colours} colours, commonest ${(100 * spread.commonest).toFixed(1)}%)`);

  const lost = await waitFor(page, () => window.phalanx.panel === 'lose', levelTimeoutMs);
  const atLoss = await state(page);
  check(lost && atLoss.soldiers === 0, `the random pilot (seed ${losingSeed}) lost level ${losingLevel} (panel ${atLoss.panel}, ${atLoss.soldiers} soldiers)`);
  await page.waitForTimeout(300);
  await screenshot(page, 'web-lose-panel.png');
  // Restart and Levels read as two buttons, held upright and turned to a 16:9 landscape.
  for (const [width, height] of [[390, 844], [1280, 720], [390, 844]]) {
    await page.setViewportSize({ width, height });
    const turned = await waitFor(page, ([w, h]) => window.phalanx.window && window.phalanx.window[0] === w &&
                                                   window.phalanx.window[1] === h, 5000, [width, height]);
    const gap = buttonGap((await state(page)).buttons, 'Restart', 'Levels');
    check(turned && gap !== null && gap >= minButtonGap,
          `at ${width} x ${height} the lose panel's Restart and Levels stand ${gap === null ? 'no' : gap.toFixed(1)} px apart (at least ${minButtonGap})`);
    if (width > height) await screenshot(page, 'web-lose-panel-landscape.png');
  }
  check(await tapButton(page, 'Restart'), 'the lose panel shows a Restart button');
  const restarted = await waitFor(page, () => window.phalanx.panel === null && window.phalanx.coins === 0 &&
                                              window.phalanx.soldiers > 0, 10000);
  const again = await state(page);
  check(restarted && again.level === losingLevel, `tapping Restart restarted level ${losingLevel} (level ${again.level}, panel ${again.panel})`);
  check(again.growing === 0 && again.soldiers === first.soldiers,
        `the restarted level's soldiers are all full size (${again.soldiers} soldiers, ${again.growing} growing in)`);
  check(await armyWaits(page), 'the restarted level waits for a tap');
  await page.context().close();

  // ---- 2. every level by the autopilot, Next tapped on each panel
  const tour = await openPage(browser, `level=1&bot&speed=${speed}`, errors, null);
  const times = [];
  for (const level of [1, 2, 3, 4, 5]) {
    const shown = await state(tour);
    check(shown.level === level && shown.panel === null, `level ${level} is loaded (the page shows level ${shown.level})`);
    if (level > 1) check(await armyWaits(tour), `level ${level} waits for a tap`);
    await screenshot(tour, `web-level${level}-start.png`);
    const tourBox = await tour.locator('#canvas').boundingBox();
    await tap(tour, tourBox.x + tourBox.width / 2, tourBox.y + tourBox.height * 0.75);
    const began = performance.now();
    const done = await waitFor(tour, () => window.phalanx.panel !== null, levelTimeoutMs);
    const end = await state(tour);
    times.push(Math.round((performance.now() - began) / 100) / 10);
    check(done && end.panel === 'complete', `the autopilot completed level ${level} (panel ${end.panel})`);
    // The panel's coins, as the player reads them, against the HUD's count.
    check(end.panelCoins === String(end.coins), `level ${level}'s panel shows the HUD's ${end.coins} coins (panel: ${end.panelCoins})`);
    await tour.waitForTimeout(3500);  // the bar fills in 3 s
    await screenshot(tour, `web-level${level}-complete.png`);
    check(await tapButton(tour, 'Next'), `level ${level}'s panel shows a Next button`);
    const next = level === 5 ? 1 : level + 1;
    const loaded = await waitFor(tour, (n) => window.phalanx.level === n && window.phalanx.panel === null, 10000, next);
    check(loaded || (await state(tour)).level === next, `tapping Next loaded level ${next}`);
  }
  const back = await state(tour);
  check(back.level === 1 && back.coins === 0, `after level 5 the game is back at level 1 (level ${back.level})`);

  // The event log outlives the page: the game's save put it in the browser's own database.
  const folder = '/home/web_user/.local/share/phalanx';
  await tour.waitForFunction(() => !Module.phalanxSaving(), null, { timeout: 10000 });
  const stored = await tour.evaluate((dir) => new Promise((resolve) => {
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
  check(errors.length === 0, `no error reached the console${errors.length ? ': ' + errors.join(' | ') : ''}`);

  const transferBytes = transfers.reduce((sum, t) => sum + t.bytes, 0);
  const files = Object.fromEntries(transfers.map((t) => [path.basename(new URL(t.url).pathname) || 'index.html', t.bytes]));

  // The sound button at the HUD's top right, tapped as a player would: the game's sound goes to
  // zero gain, the page remembers it across a reload, and a second tap brings the sound back.
  const gain = () => tour.evaluate(() => (typeof AL !== 'undefined' && AL.currentCtx ? AL.currentCtx.gain.gain.value : null));
  const tapSoundButton = async () => {
    check(await tapButton(tour, 'SoundButton'), 'the HUD shows the sound button');
    await tour.waitForTimeout(400);
  };
  const gainBefore = await gain();
  await tapSoundButton();
  const gainMuted = await gain();
  check(gainBefore === 1 && gainMuted === 0, `the sound button mutes the game (gain ${gainBefore}, then ${gainMuted})`);
  await tour.waitForFunction(() => !Module.phalanxSaving(), null, { timeout: 10000 });
  await tour.reload();
  await tour.waitForFunction(() => window.phalanx.ready, null, { timeout: 30000 });
  check(await soundContextMade(tour), 'the reloaded page makes its sound context');
  await tour.waitForTimeout(400);
  const gainReloaded = await gain();
  check(gainReloaded === 0, `the page remembers the muted sound after a reload (gain ${gainReloaded})`);
  // The reloaded level waits for its first tap, as at the start.
  const reloadedBox = await tour.locator('#canvas').boundingBox();
  await tap(tour, reloadedBox.x + reloadedBox.width / 2, reloadedBox.y + reloadedBox.height * 0.75);
  await tour.waitForTimeout(400);
  await tapSoundButton();
  const gainBack = await gain();
  check(gainBack === 1, `a second tap brings the sound back (gain ${gainBack})`);

  const size = await tour.evaluate(() => ({ width: document.getElementById('canvas').width,
                                            height: document.getElementById('canvas').height }));
  result = {
    transfer_bytes: transferBytes,
    files,
    first_frame_ms: Math.round(readyMs),
    fps: Number(fps.toFixed(1)),
    frame_median_ms: Number(back.frameMs.toFixed(2)),
    canvas: `${size.width}x${size.height}`,
    level_seconds: times,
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
finish('web');
