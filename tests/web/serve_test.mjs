// The local server of the browser build: exact bytes plain and gzip-compressed, the compressed
// form made once per version of a file, nothing served from outside the folder, and a client
// that stops reading holding up neither the others nor more than a stream's buffer.
import assert from 'node:assert/strict';
import { once } from 'node:events';
import { promises as fs } from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import zlib from 'node:zlib';

import { serve } from '../../scripts/serve-web.mjs';

function get(port, urlPath, { method = 'GET', gzip = false } = {}) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, path: urlPath, method,
                               headers: gzip ? { 'Accept-Encoding': 'gzip' } : {} }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
      res.on('error', reject);
    });
    req.on('error', reject);
    req.end();
  });
}

// A site with a page, a large compressible file, and things that must not be served.
async function makeSite() {
  const dir = await fs.mkdtemp(path.join(os.tmpdir(), 'phalanx-serve-test-'));
  await fs.writeFile(path.join(dir, 'index.html'), '<!doctype html><title>t</title>\n');
  const big = Buffer.alloc(8 << 20);
  for (let i = 0; i < big.length; ++i) big[i] = (i * 7 + (i >> 12)) & 0xff;
  await fs.writeFile(path.join(dir, 'phalanx.data'), big);
  await fs.writeFile(path.join(dir, 'notes.txt'), 'no type, not served\n');
  await fs.symlink('/etc/hostname', path.join(dir, 'out.html'));
  await fs.mkdir(path.join(dir, 'sub'));
  return { dir, big };
}

// Runs `body(server, port, site)` against a fresh site, then closes the server and removes the site.
async function withServer(body) {
  const site = await makeSite();
  const server = await serve(site.dir, 0);
  try {
    await body(server, server.address().port, site);
  } finally {
    server.close();
    await once(server, 'close');
    await fs.rm(site.dir, { recursive: true, force: true });
  }
}

test('serves exact bytes, plain and compressed, and HEAD without a body', () => withServer(async (server, port, { big }) => {
  const plain = await get(port, '/phalanx.data');
  assert.equal(plain.status, 200);
  assert.equal(Number(plain.headers['content-length']), big.length);
  assert.ok(plain.body.equals(big));
  const packed = await get(port, '/phalanx.data', { gzip: true });
  assert.equal(packed.headers['content-encoding'], 'gzip');
  assert.equal(Number(packed.headers['content-length']), packed.body.length);
  assert.ok(packed.body.length < big.length / 4);
  assert.ok(zlib.gunzipSync(packed.body).equals(big));
  const head = await get(port, '/', { method: 'HEAD', gzip: true });
  assert.equal(head.status, 200);
  assert.equal(head.body.length, 0);
  assert.ok(Number(head.headers['content-length']) > 0);
  assert.equal((await get(port, '/', { method: 'POST' })).status, 405);
}));

test('nothing outside the folder, of an unknown kind, or not a file is served', () => withServer(async (server, port) => {
  for (const urlPath of ['/../../etc/passwd', '/%2e%2e/%2e%2e/etc/passwd', '/out.html', '/notes.txt', '/sub/',
                         '/sub', '/%E0%A4%A', '/missing.js'])
    assert.equal((await get(port, urlPath)).status, 404, urlPath);
}));

test('the compressed form is made once per version of the file, and gone with the server', async () => {
  let cacheFolder;
  await withServer(async (server, port, { dir }) => {
    cacheFolder = server.cacheFolder;
    await server.compressedAhead;
    const gzFiles = async () => (await fs.readdir(cacheFolder)).length;
    const ahead = await gzFiles();
    assert.equal(ahead, 2, 'both servable files are compressed ahead');
    for (let i = 0; i < 3; ++i) await get(port, '/index.html', { gzip: true });
    assert.equal(await gzFiles(), ahead, 'requests reuse the compressed form');
    await fs.writeFile(path.join(dir, 'index.html'), '<!doctype html><title>changed</title>\n');
    const changed = await get(port, '/index.html', { gzip: true });
    assert.equal(zlib.gunzipSync(changed.body).toString(), '<!doctype html><title>changed</title>\n');
    assert.equal(await gzFiles(), ahead, 'the compressed form of the old version is replaced');
  });
  await assert.rejects(fs.access(cacheFolder), 'the cache folder is removed on close');
});

test('a process that exits with its server still open leaves no cache folder', async () => {
  const site = await makeSite();
  const script = `import { serve } from ${JSON.stringify(new URL('../../scripts/serve-web.mjs', import.meta.url).href)};
const server = await serve(${JSON.stringify(site.dir)});
console.log(server.cacheFolder);
process.exit(0);`;
  const { execFileSync } = await import('node:child_process');
  const cacheFolder = execFileSync(process.execPath, ['--input-type=module', '-e', script]).toString().trim();
  await fs.rm(site.dir, { recursive: true, force: true });
  assert.ok(cacheFolder.includes('phalanx-serve-web-'), cacheFolder);
  await assert.rejects(fs.access(cacheFolder), 'the folder went with the process');
});

test('a client that stops reading holds up nobody and still gets every byte', () => withServer(async (server, port, { big }) => {
  const slow = await new Promise((resolve, reject) => {
    const req = http.get({ host: '127.0.0.1', port, path: '/phalanx.data' }, resolve);
    req.on('error', reject);
  });
  slow.pause();  // reads nothing for now
  for (let i = 0; i < 5; ++i) assert.equal((await get(port, '/index.html', { gzip: true })).status, 200);
  const chunks = [];
  slow.on('data', (c) => chunks.push(c));
  slow.resume();
  await once(slow, 'end');
  assert.ok(Buffer.concat(chunks).equals(big));
}));
