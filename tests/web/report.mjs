// The browser delivers progress reports: plays level 1 of the page with the autopilot on a phone's
// screen (390 x 844 CSS pixels, touch) and taps the level-complete panel's Next button where the
// page shows it, as a person would; then waits until the collector named in the page's
// settings.json has acknowledged the report (the page's log is then empty). Once more in a fresh
// browser, and the page is left right after Next, its report still in the log. The collector
// and its database are started by the caller (tests/analytics), which checks that both reports
// are in the table.
// Usage: node report.mjs SITE_FOLDER COLLECTOR_URL PORT   (the ingest key in PHALANX_ANALYTICS_KEY)
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { serve } from '../../scripts/serve-web.mjs';

const [siteArg, collectorUrl, portArg] = process.argv.slice(2);
const key = process.env.PHALANX_ANALYTICS_KEY || '';
if (!siteArg || !collectorUrl || !portArg || !key) {
  console.error('usage: PHALANX_ANALYTICS_KEY=KEY node report.mjs SITE_FOLDER COLLECTOR_URL PORT');
  process.exit(2);
}

function chromiumOnPath() {
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {}
  }
  throw new Error('no chromium on PATH (PHALANX_DEPS_EXTRA=web scripts/deps.sh installs it)');
}

// The site as a studio would deploy it: the build, with settings.json naming the collector.
const site = mkdtempSync(path.join(os.tmpdir(), 'phalanx-report-site-'));
cpSync(siteArg, site, { recursive: true });
writeFileSync(path.join(site, 'settings.json'), JSON.stringify({ analytics: { url: collectorUrl, key } }));

const server = await serve(site, Number(portArg));
const browser = await chromium.launch({
  executablePath: chromiumOnPath(),
  headless: true,
  args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader',
         ...(process.getuid?.() === 0 ? ['--no-sandbox'] : [])],
});
const errors = [];
let status = 1;
const log = '/home/web_user/.local/share/phalanx/events.log';

// A phone's page over level 1, the autopilot on; the level waits for a first tap.
async function openLevelOne() {
  const context = await browser.newContext({
    viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true,
  });
  const page = await context.newPage();
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('requestfailed', (r) => errors.push(`request failed: ${r.url()}`));
  await page.goto(`http://127.0.0.1:${portArg}/?level=1&bot&speed=4`);
  await page.waitForFunction(() => window.phalanx.ready, null, { timeout: 60000 });
  return page;
}

// Plays level 1 to its panel and taps Next where the page draws it, as a person would.
async function completeAndTapNext(page) {
  const box = await page.locator('#canvas').boundingBox();
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height * 0.75);
  await page.waitForFunction(() => window.phalanx.panel !== null, null, { timeout: 300000, polling: 500 });
  const end = await page.evaluate(() => window.phalanx.panel);
  if (end !== 'complete') throw new Error(`the autopilot did not complete level 1 (panel ${end})`);
  await page.waitForFunction(() => window.phalanx.buttons.some((b) => /next/i.test(b.name)), null, { timeout: 10000 });
  const next = await page.evaluate(() => window.phalanx.buttons.find((b) => /next/i.test(b.name)));
  await page.touchscreen.tap(next.x + next.width / 2, next.y + next.height / 2);
  await page.waitForFunction(() => window.phalanx.level === 2 && window.phalanx.panel === null, null, { timeout: 10000 });
}

try {
  // 1. The player stays: the report goes by fetch, is acknowledged and compacted out of the log.
  const staying = await openLevelOne();
  await completeAndTapNext(staying);
  await staying.waitForFunction((file) => {
    try {
      return FS.readFile(file).length === 0 && !Module.phalanxBeacon;
    } catch {
      return false;
    }
  }, log, { timeout: 60000, polling: 200 });
  console.log('ok   the page delivered level 1\'s report after Next was tapped');
  await staying.context().close();

  // 2. The player leaves at once: the report still in the log goes with the page's beacon. The
  // caller sees it arrive in the table.
  const leaving = await openLevelOne();
  await completeAndTapNext(leaving);
  const before = await leaving.evaluate((file) => ({ bytes: FS.readFile(file).length, underWay: Boolean(Module.phalanxBeacon) }), log);
  if (before.bytes === 0) throw new Error('the report was not in the log when the page was left');
  // (A request the leaving cuts short may count as failed; what came before may not.)
  if (errors.length) throw new Error(`the page reported errors: ${errors.join('; ')}`);
  await leaving.goto('about:blank');
  console.log(`ok   the page was left with level 1's report in its log (${before.underWay ? 'a request under way' : 'not sent yet'})`);
  status = 0;
} catch (e) {
  console.log(`FAIL ${e.message}`);
} finally {
  await browser.close();
  server.close();
  rmSync(site, { recursive: true, force: true });
}
process.exit(status);
