// Measures the time from navigation to the page's first frame (window.phalanx.readyMs) in headless
// Chromium, not part of make test. Each round starts a browser per site, the sites in turn (so a
// busy machine slows them alike), and opens ?level=1 in it twice, each time in a fresh context
// (nothing cached): "first" is the browser's first page, as make web-test's first_frame_ms,
// "again" the next. Prints each site's times and medians as JSON. Usage:
//   node tests/web/first_frame_bench.mjs ROUNDS SITE_FOLDER...
import path from 'node:path';
import { serve } from '../../scripts/serve-web.mjs';
import { launchChromium } from './browser.mjs';

const rounds = Number(process.argv[2]);
const sites = process.argv.slice(3).map((s) => path.resolve(s));
if (!(rounds > 0) || sites.length === 0) {
  console.error('usage: node tests/web/first_frame_bench.mjs ROUNDS SITE_FOLDER...');
  process.exit(2);
}

const servers = await Promise.all(sites.map((site) => serve(site, 0)));
const times = sites.map(() => ({ first: [], again: [] }));

async function open(browser, port) {
  const context = await browser.newContext({
    viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true,
  });
  const page = await context.newPage();
  await page.goto(`http://127.0.0.1:${port}/?level=1`);
  await page.waitForFunction(() => window.phalanx.ready, null, { timeout: 60000 });
  const ms = Math.round(await page.evaluate(() => window.phalanx.readyMs));
  await context.close();
  return ms;
}

try {
  for (let round = 0; round < rounds; ++round) {
    for (let i = 0; i < sites.length; ++i) {
      const browser = await launchChromium();
      try {
        times[i].first.push(await open(browser, servers[i].address().port));
        times[i].again.push(await open(browser, servers[i].address().port));
      } finally {
        await browser.close();
      }
    }
  }
} finally {
  for (const server of servers) server.close();
}
const median = (list) => {
  const sorted = [...list].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
for (let i = 0; i < sites.length; ++i) {
  const { first, again } = times[i];
  console.log(JSON.stringify({ site: sites[i], first_ms: first, first_median_ms: median(first), again_ms: again,
                               again_median_ms: median(again) }));
}
