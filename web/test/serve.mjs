// A static file server for the browser build, on the loopback interface only. Like the
// README's recipe, it sends a file's precompressed .br or .gz beside it when the browser takes
// that encoding.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

// `block(pathname)`: true to answer that file with a 503 (the test's failed downloads).
export function serve(root, port = 0, block = () => false) {
  const base = path.resolve(root);
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    const file = path.resolve(base, '.' + decodeURIComponent(url.pathname).replace(/\/$/, '/index.html'));
    if (!file.startsWith(base + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404); res.end(); return;
    }
    if (block(url.pathname)) { res.writeHead(503); res.end(); return; }
    const headers = { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                      'Cache-Control': 'no-store', 'Vary': 'Accept-Encoding' };
    const accepts = String(req.headers['accept-encoding'] || '');
    let body = file;
    for (const [encoding, ext] of [['br', '.br'], ['gzip', '.gz']]) {
      if (accepts.includes(encoding) && fs.existsSync(file + ext)) {
        body = file + ext;
        headers['Content-Encoding'] = encoding;
        break;
      }
    }
    headers['Content-Length'] = fs.statSync(body).size;
    res.writeHead(200, headers);
    fs.createReadStream(body).pipe(res);
  });
  return new Promise(resolve => server.listen(port, '127.0.0.1', () => resolve(server)));
}

// `node web/test/serve.mjs build/web 8000`: the same server by hand (the README's recipe).
if (import.meta.url === `file://${process.argv[1]}`) {
  const port = Number(process.argv[3] || 8000);
  serve(process.argv[2] || 'build/web', port).then(() =>
    console.log(`serving ${process.argv[2] || 'build/web'} on http://127.0.0.1:${port}/`));
}
