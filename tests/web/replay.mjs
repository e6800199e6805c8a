// Replays across the page and the desktop. A person's run of level 1 on a phone-sized page: a
// finger goes down and drags right, and holds there until the level ends; the lose or complete panel's
// "Save replay" button, tapped, downloads the run, which is also kept in the browser's storage,
// and the native `phalanx-sim replay` reproduces it with every hash equal. The other way round:
// runs recorded natively (the random pilot's, the autopilot's of each level) play back in the page
// to the same final hash.
// Usage: node replay.mjs SITE_FOLDER PHALANX_SIM BUILD_JSON
import { execFile, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { promisify } from 'node:util';
import path from 'node:path';
import { serve } from '../../scripts/serve-web.mjs';
import { launchChromium } from './browser.mjs';
import { check, failed, finish } from './checks.mjs';

const [site, sim, build] = process.argv.slice(2).map((p) => path.resolve(p));
if (!site || !sim || !build) {
  console.error('usage: node replay.mjs SITE_FOLDER PHALANX_SIM BUILD_JSON');
  process.exit(2);
}
const work = mkdtempSync(path.join(tmpdir(), 'phalanx-replay-'));


// The end line of a replay file: its frame count, end hash and outcome.
function endOf(bytes) {
  const text = bytes.toString('latin1');
  const cut = text.lastIndexOf('\xff');
  try {
    return JSON.parse(text.slice(cut + 1));
  } catch {
    return null;
  }
}

function replayNatively(file) {
  const run = spawnSync(sim, ['replay', file, '--build', build], { encoding: 'utf8' });
  return { status: run.status, out: run.stdout.trim(), err: run.stderr.trim() };
}

// Native runs to replay in the page, recorded one after another while the page plays: the random
// pilot's, and the autopilot's tour of every level, whose finales swing the camera through angles
// where the C libraries of the desktop and the browser round differently.
let previous = Promise.resolve();
const nativeRuns = [
  { level: 1, pilot: ['random', '--seed', '2'], speed: 8 },
  ...[1, 2, 3, 4, 5].map((level) => ({ level, pilot: [], speed: 64 })),
].map((run) => {
  const name = `native-level${run.level}-${run.pilot.length ? run.pilot.join('') : 'autopilot'}.replay`;
  const args = ['play', String(run.level), '--bot', ...run.pilot, '--expect', 'end', '--build', build,
                '--record', path.join(work, name)];
  const recorded = previous.catch(() => {}).then(() => promisify(execFile)(sim, args));
  recorded.catch(() => {});  // awaited where it is replayed
  previous = recorded;
  return { ...run, name, recorded };
});

const server = await serve(site, 0);
const origin = `http://127.0.0.1:${server.address().port}`;
const browser = await launchChromium();
try {
  const context = await browser.newContext({
    viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true, acceptDownloads: true,
  });
  const errors = [];
  const watch = (page) => {
    page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
    page.on('pageerror', (e) => errors.push(String(e)));
  };

  // ---- a person's run in the page, replayed natively
  const page = await context.newPage();
  watch(page);
  await page.goto(`${origin}/?level=1`);
  await page.waitForFunction(() => window.phalanx.ready, null, { timeout: 30000 });
  const cdp = await context.newCDPSession(page);
  const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
  // Down in the middle, then a drag to the right past the joystick's full deflection, held.
  await touch('touchStart', [{ x: 195, y: 600 }]);
  for (let x = 205; x <= 315; x += 10) {
    await touch('touchMove', [{ x, y: 600 }]);
    await page.waitForTimeout(30);
  }
  const ended = await page.waitForFunction(() => window.phalanx.lastRun && window.phalanx.lastRun.result, null,
                                           { timeout: 120000 }).then((h) => h.jsonValue()).catch(() => null);
  await touch('touchEnd', []);
  check(ended === 'lost' || ended === 'complete', `the run held to the right ends and its replay is kept (${ended})`);

  const button = page.locator('#replay-download');
  check(await button.isVisible(), `the ${ended} panel offers the replay`);
  const box = await button.boundingBox();
  const [download] = await Promise.all([
    page.waitForEvent('download', { timeout: 10000 }),
    page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2),
  ]);
  const saved = path.join(work, download.suggestedFilename());
  await download.saveAs(saved);
  const bytes = readFileSync(saved);
  const run = await page.evaluate(() => window.phalanx.lastRun.path);
  const inPage = Buffer.from(await page.evaluate((p) => Array.from(FS.readFile(p)), run));
  check(bytes.equals(inPage) && download.suggestedFilename().endsWith(`_level1_${ended}.replay`),
        `tapping it downloads the run (${download.suggestedFilename()}, ${bytes.length} bytes)`);

  await page.waitForFunction(() => !Module.phalanxSaving(), null, { timeout: 10000 });
  const stored = await page.evaluate((file) => new Promise((resolve) => {
    const dir = '/home/web_user/.local/share/phalanx';
    const open = indexedDB.open(dir);
    open.onerror = () => resolve(false);
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains('FILE_DATA')) return resolve(false);
      const get = db.transaction('FILE_DATA').objectStore('FILE_DATA').get(file);
      get.onsuccess = () => resolve(Boolean(get.result));
      get.onerror = () => resolve(false);
    };
  }), run);
  check(stored, 'the replay is kept in the browser\'s storage');

  const header = JSON.parse(bytes.toString('latin1').split('\n')[0]);
  const end = endOf(bytes);
  check(header.pilot === 'person' && /web$/.test(header.build) && end && end.result === ended && end.frames >= 120,
        `the file is a person's run recorded by the web build (${end && end.frames} frames)`);
  const native = replayNatively(saved);
  check(native.status === 0 && native.out.includes(`"result": "${ended}"`),
        `the native replay reproduces it with every hash equal (status ${native.status}: ${native.out} ${native.err})`);
  await page.close();

  // ---- native runs (recorded meanwhile), replayed in the page
  for (const { level, pilot, speed, name, recorded } of nativeRuns) {
    await recorded;
    const nativeBytes = readFileSync(path.join(work, name));
    const nativeEnd = endOf(nativeBytes);
    const viewer = await context.newPage();
    watch(viewer);
    await viewer.route(`**/recorded/${name}`, (route) => route.fulfill({ body: nativeBytes }));
    await viewer.goto(`${origin}/?replay=recorded/${name}&speed=${speed}`);
    const shown = await viewer.waitForFunction(
      () => window.phalanx.replay && window.phalanx.replay.state !== 'playing' && window.phalanx.replay,
      null, { timeout: 120000 }).then((h) => h.jsonValue()).catch(() => null);
    check(shown && shown.state === 'matched' && shown.hash === nativeEnd.hash && shown.frame === nativeEnd.frames,
          `level ${level} recorded natively (${pilot.length ? pilot.join(' ') : 'autopilot'}) replays in the page ` +
          `to its final hash (${shown && shown.state} at frame ${shown && shown.frame}, ${shown && shown.hash}; ` +
          `recorded ${nativeEnd.hash} after ${nativeEnd.frames} frames)`);
    await viewer.close();
  }

  check(errors.length === 0, `no error reached the console${errors.length ? ': ' + errors.join(' | ') : ''}`);
} finally {
  await browser.close();
  server.close();
  // A failing run's files stay for a look (the replays the checks were about).
  if (failed()) console.log(`the replays are kept in ${work}`);
  else rmSync(work, { recursive: true, force: true });
}
finish('web replays');
