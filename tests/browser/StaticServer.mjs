// A static file server for one folder on 127.0.0.1 at a free port, for the browser test.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const kTypes = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.mjs': 'text/javascript; charset=utf-8',
    '.wasm': 'application/wasm',
    '.data': 'application/octet-stream',
    '.json': 'application/json',
    '.png': 'image/png',
    '.css': 'text/css; charset=utf-8',
};

/** Serves `root`; resolves to {url, close}. Paths that leave the folder get 404. */
export function serve(root) {
    const base = fs.realpathSync(root);
    const server = http.createServer((request, response) => {
        let name;
        try {
            name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
        } catch {
            response.writeHead(400).end();
            return;
        }
        if (name.endsWith('/')) name += 'index.html';
        const file = path.resolve(base, '.' + name);
        if (file !== base && !file.startsWith(base + path.sep)) {
            response.writeHead(404).end();
            return;
        }
        fs.readFile(file, (error, body) => {
            if (error) {
                response.writeHead(404).end();
                return;
            }
            response.writeHead(200, {
                'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream',
                'Cache-Control': 'no-store',
                // The same isolation headers the game's own server sends.
                'Cross-Origin-Opener-Policy': 'same-origin',
                'Cross-Origin-Embedder-Policy': 'require-corp',
            });
            response.end(body);
        });
    });
    return new Promise((resolve, reject) => {
        server.once('error', reject);
        server.listen(0, '127.0.0.1', () => {
            const {port} = server.address();
            resolve({url: `http://127.0.0.1:${port}`, close: () => server.close()});
        });
    });
}
