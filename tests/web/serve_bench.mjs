// Measures the local server under load (not part of make test): the server's peak memory while
// 20 clients that read nothing ask for a 50 MB file, and how long a small page takes while the
// first compressed copy of that file is made. Usage:
//   node tests/web/serve_bench.mjs [SERVER_SCRIPT]   (default scripts/serve-web.mjs)
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { promises as fs } from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const script = path.resolve(process.argv[2] || path.join(here, '../../scripts/serve-web.mjs'));

const site = await fs.mkdtemp(path.join(os.tmpdir(), 'phalanx-serve-bench-'));
const big = Buffer.alloc(50 << 20);
for (let i = 0; i < big.length; ++i) big[i] = (i * 7 + (i >> 12)) & 0xff;
await fs.writeFile(path.join(site, 'phalanx.data'), big);
await fs.writeFile(path.join(site, 'index.html'), '<!doctype html><title>bench</title>\n');

const server = spawn(process.execPath, [script, site, '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
const [line] = await once(server.stdout, 'data');
const port = Number(/:(\d+)\//.exec(String(line))[1]);
const peakKb = async () => Number(/VmHWM:\s+(\d+)/.exec(await fs.readFile(`/proc/${server.pid}/status`, 'utf8'))[1]);

function request(urlPath, gzip) {
  return new Promise((resolve, reject) => {
    const req = http.get({ host: '127.0.0.1', port, path: urlPath, headers: gzip ? { 'Accept-Encoding': 'gzip' } : {} },
                         resolve);
    req.on('error', reject);
  });
}
async function timed(urlPath) {
  const start = process.hrtime.bigint();
  const res = await request(urlPath, true);
  res.resume();
  await once(res, 'end');
  return Number(process.hrtime.bigint() - start) / 1e6;
}

// The first compressed copy of the large file, and a small page asked for just after.
const first = request('/phalanx.data', true).then((res) => (res.resume(), once(res, 'end')));
await new Promise((r) => setTimeout(r, 150));
const smallDuringGzipMs = await timed('/index.html');
await first;

const before = await peakKb();
const slow = [];
for (let i = 0; i < 20; ++i) {
  const res = await request('/phalanx.data', i % 2 === 0);
  res.pause();
  slow.push(res);
}
await new Promise((r) => setTimeout(r, 2000));
const after = await peakKb();
for (const res of slow) res.destroy();
server.kill('SIGTERM');
await once(server, 'exit');
await fs.rm(site, { recursive: true, force: true });
console.log(JSON.stringify({ server: path.relative(process.cwd(), script), small_page_during_first_gzip_ms: +smallDuringGzipMs.toFixed(1),
                             peak_rss_mb_before: Math.round(before / 1024), peak_rss_mb_20_slow_clients: Math.round(after / 1024) }));
