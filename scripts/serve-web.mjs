// Serves the browser build (build-web/) on 127.0.0.1 only, gzip-compressed for clients that take
// it, as a phone would receive it. Usage: node scripts/serve-web.mjs [FOLDER] [PORT]
//
// Files are streamed, never read whole, so a slow client holds a stream's buffer and no more.
// The compressed form of each file is made once, ahead of the first request for it, by a zlib
// stream into a private cache folder (removed when the server closes); it is made again only
// when the file changes. Compression runs off the main thread, so it stalls no other request.
import { createServer } from 'node:http';
import { createReadStream, createWriteStream, promises as fs, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pipeline } from 'node:stream/promises';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.json': 'application/json; charset=utf-8',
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

// Every servable file below `root`, for compressing ahead.
async function servableFiles(root) {
  const found = [];
  for (const entry of await fs.readdir(root, { withFileTypes: true, recursive: true })) {
    const file = path.join(entry.parentPath ?? entry.path, entry.name);
    if (entry.isFile() && TYPES[path.extname(file)]) found.push(file);
  }
  return found;
}

// The gzip forms of a folder's files, each made once per version of the file.
class GzipCache {
  constructor(folder) {
    this.folder = folder;
    this.entries = new Map();  // file -> { key, ready: Promise<string> }
    this.count = 0;
  }

  // The path of the compressed form of `file` as it is now (`stat` says which version).
  get(file, stat) {
    const key = `${stat.mtimeMs}:${stat.size}`;
    const entry = this.entries.get(file);
    if (entry && entry.key === key) return entry.ready;
    const target = path.join(this.folder, `${++this.count}.gz`);
    // The old version's form goes once the new one is in place (a transfer of it already under
    // way keeps its open file).
    const ready = pipeline(createReadStream(file), zlib.createGzip({ level: 9 }), createWriteStream(target))
      .then(async () => {
        if (entry) await fs.rm(entry.target, { force: true }).catch(() => {});
        return target;
      });
    ready.catch(() => {
      // a failed attempt is retried by the next request
      if (this.entries.get(file)?.ready === ready) this.entries.delete(file);
    });
    this.entries.set(file, { key, ready, target });
    return ready;
  }
}

// Sends `file` (`size` bytes) as the body, streamed; HEAD sends the headers only.
async function sendFile(req, res, file, headers, size) {
  headers['Content-Length'] = size;
  res.writeHead(200, headers);
  if (req.method === 'HEAD') {
    res.end();
    return;
  }
  try {
    await pipeline(createReadStream(file), res);
  } catch {
    res.destroy();  // the client went away, or the file did mid-way: nothing more to say
  }
}

// Cache folders of servers still open: a process that exits without closing one (a test that
// ends, a crash of the page's tool) leaves no folder behind either.
const openCaches = new Set();
process.on('exit', () => {
  for (const folder of openCaches) rmSync(folder, { recursive: true, force: true });
});

// Starts serving `folder`; resolves to the server once it listens (port 0 picks a free one).
// `server.compressedAhead` settles when the folder's files have been compressed once, into
// `server.cacheFolder`.
export async function serve(folder, port = 0) {
  const root = await fs.realpath(folder);
  const cacheFolder = await fs.mkdtemp(path.join(os.tmpdir(), 'phalanx-serve-web-'));
  openCaches.add(cacheFolder);
  const gzipped = new GzipCache(cacheFolder);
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
    const headers = { 'Content-Type': type, 'Cache-Control': 'no-cache', 'X-Content-Type-Options': 'nosniff' };
    try {
      const stat = await fs.stat(file);
      if (!/\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
        await sendFile(req, res, file, headers, stat.size);
        return;
      }
      const compressed = await gzipped.get(file, stat);
      const { size } = await fs.stat(compressed);
      headers['Content-Encoding'] = 'gzip';
      headers['Vary'] = 'Accept-Encoding';
      await sendFile(req, res, compressed, headers, size);
    } catch {
      if (!res.headersSent) res.writeHead(500, { 'Content-Type': 'text/plain' }).end('cannot read the file\n');
      else res.destroy();
    }
  });
  server.on('close', () => {
    rmSync(cacheFolder, { recursive: true, force: true });
    openCaches.delete(cacheFolder);
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', resolve);
  });
  server.cacheFolder = cacheFolder;
  server.compressedAhead = (async () => {
    for (const file of await servableFiles(root)) {
      try {
        await gzipped.get(file, await fs.stat(file));
      } catch {
        // unreadable now; a request for it will say so
      }
    }
  })();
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
    (server) => {
      console.log(`serving ${folder} on http://127.0.0.1:${server.address().port}/`);
      // Ctrl-C closes the server, which removes its cache of compressed files.
      for (const signal of ['SIGINT', 'SIGTERM'])
        process.once(signal, () => {
          server.closeAllConnections();
          server.close(() => process.exit(0));
        });
    },
    (error) => {
      console.error(`serve-web: ${error.message}`);
      process.exit(1);
    });
}
