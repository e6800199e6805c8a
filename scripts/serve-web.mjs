// Serves the browser build (build-web/) on 127.0.0.1 only, gzip-compressed for clients that take
// it, as a phone would receive it. Usage: node scripts/serve-web.mjs [FOLDER] [PORT]
import { createServer } from 'node:http';
import { promises as fs } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
};

// The file a request names, or null when it is not a file inside `root` (no '..', no links out).
async function resolveFile(root, urlPath) {
  let relative;
  try {
    relative = decodeURIComponent(urlPath.split('?')[0]);
  } catch {
    return null;
  }
  if (relative.includes('\0')) return null;
  if (relative.endsWith('/')) relative += 'index.html';
  const file = path.resolve(root, '.' + path.posix.normalize('/' + relative));
  try {
    const real = await fs.realpath(file);
    if (!real.startsWith(root + path.sep)) return null;
    const stat = await fs.stat(real);
    return stat.isFile() ? real : null;
  } catch {
    return null;
  }
}

// Starts serving `folder`; resolves to the server once it listens (port 0 picks a free one).
export async function serve(folder, port = 0) {
  const root = await fs.realpath(folder);
  const gzipped = new Map();  // file -> { mtimeMs, body }
  const server = createServer(async (req, res) => {
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405, { Allow: 'GET, HEAD' }).end();
      return;
    }
    const file = await resolveFile(root, req.url || '/');
    const type = file && TYPES[path.extname(file)];
    if (!type) {
      res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
      return;
    }
    try {
      const stat = await fs.stat(file);
      let body = await fs.readFile(file);
      const headers = { 'Content-Type': type, 'Cache-Control': 'no-cache', 'X-Content-Type-Options': 'nosniff' };
      if (/\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
        const cached = gzipped.get(file);
        if (!cached || cached.mtimeMs !== stat.mtimeMs) {
          gzipped.set(file, { mtimeMs: stat.mtimeMs, body: zlib.gzipSync(body, { level: 9 }) });
        }
        body = gzipped.get(file).body;
        headers['Content-Encoding'] = 'gzip';
        headers['Vary'] = 'Accept-Encoding';
      }
      headers['Content-Length'] = body.length;
      res.writeHead(200, headers);
      res.end(req.method === 'HEAD' ? undefined : body);
    } catch {
      res.writeHead(500, { 'Content-Type': 'text/plain' }).end('cannot read the file\n');
    }
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', resolve);
  });
  return server;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const folder = process.argv[2] || 'build-web';
  const port = Number(process.argv[3] || 8080);
  if (!Number.isInteger(port) || port < 0 || port > 65535) {
    console.error('serve-web: the port is a number from 0 to 65535');
    process.exit(2);
  }
  serve(folder, port).then(
    (server) => console.log(`serving ${folder} on http://127.0.0.1:${server.address().port}/`),
    (error) => {
      console.error(`serve-web: ${error.message}`);
      process.exit(1);
    });
}
