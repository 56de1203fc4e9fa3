// Serves the built web folder (build-web/site by default) on http://localhost:8080.
// Usage: node web/serve.mjs [FOLDER] [PORT]. VORN_WEB_HOST=0.0.0.0 serves the local network too
// (to try it on a phone); by default only this machine can connect.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

const root = path.resolve(process.argv[2] || 'build-web/site');
const port = Number(process.argv[3] || process.env.VORN_WEB_PORT || 8080);
const host = process.env.VORN_WEB_HOST || 'localhost';
const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.json': 'application/json',
  '.png': 'image/png', '.css': 'text/css; charset=utf-8',
};
const compressible = new Set(['.html', '.js', '.mjs', '.wasm', '.data', '.json', '.css']);

const server = http.createServer((req, res) => {
  if (req.method !== 'GET' && req.method !== 'HEAD') {
    res.writeHead(405, { Allow: 'GET, HEAD' }).end();
    return;
  }
  let name;
  try {
    name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
  } catch {
    res.writeHead(400).end('bad address');
    return;
  }
  if (name.endsWith('/')) name += 'index.html';
  // Only files inside the folder: the resolved path must stay under it.
  const file = path.resolve(root, '.' + path.posix.normalize('/' + name));
  if (file !== root && !file.startsWith(root + path.sep)) {
    res.writeHead(403).end('forbidden');
    return;
  }
  fs.stat(file, (error, stat) => {
    if (error || !stat.isFile()) {
      res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
      return;
    }
    const ext = path.extname(file);
    const headers = { 'Content-Type': types[ext] || 'application/octet-stream', 'Cache-Control': 'no-cache' };
    const gzip = compressible.has(ext) && /\bgzip\b/.test(req.headers['accept-encoding'] || '');
    if (gzip) headers['Content-Encoding'] = 'gzip';
    else headers['Content-Length'] = stat.size;
    res.writeHead(200, headers);
    if (req.method === 'HEAD') {
      res.end();
      return;
    }
    const stream = fs.createReadStream(file);
    (gzip ? stream.pipe(zlib.createGzip({ level: 6 })) : stream).pipe(res);
  });
});
server.on('error', (error) => {
  console.error(`Cannot serve on ${host}:${port}: ${error.message}`);
  process.exit(1);
});
server.listen(port, host, () => {
  console.log(`Vorn in the browser: http://localhost:${port}/  (serving ${root}; Ctrl+C stops)`);
});
