// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// The tests' own static server for the page: node:http on a free port of the
// loopback, each file read afresh from disk on each request (the page may be
// rebuilt between tests), and the HTML page given the tests' probe
// (probe.js) as its first script, so that every engine counts frames and
// collects the page's problems the same way, with no hook of the driver's.
//
// Responses are plain: no caching headers, so that what a service worker of
// the page caches is the worker's own doing. Any response of 400 or more, and
// any request for a path outside the site, is a problem of the test that
// made it.
//
// The site can be taken off the network (goOffline) while the tests' own
// files are still served: the page then has only what its service worker
// kept, and the probe still counts its problems.
'use strict';

const fs = require('node:fs/promises');
const http = require('node:http');
const path = require('node:path');

const probePath = '/__flag-viewer-test__/probe.js';

// The tests' own files that the page may load from its origin, as its
// policy lets it: the probe, and what single tests put into the page.
const testFiles = {
  [probePath]: () => path.join(__dirname, 'probe.js'),
  '/__flag-viewer-test__/policy-check.js': () => path.join(__dirname, 'policy-check.js'),
  '/__flag-viewer-test__/axe.js': () => require.resolve('axe-core/axe.min.js'),
  '/__flag-viewer-test__/no-full-screen.js': () => path.join(__dirname, 'no-full-screen.js'),
};

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
  '.txt': 'text/plain; charset=utf-8',
};

// The page with the probe's script tag as the first thing its head runs, and
// then those of before (paths of testFiles, to change the browser before the
// page looks at it): after a Content-Security-Policy meta tag, which governs
// only what comes after it, or else right after <head>.
function withProbe(html, before = []) {
  const tag = [probePath, ...before].map((src) => `<script src="${src}"></script>`).join('');
  const policy = /<meta\s[^>]*http-equiv\s*=\s*["']?content-security-policy["']?[^>]*>/i.exec(html);
  const head = /<head(\s[^>]*)?>/i.exec(html);
  const at = policy ? policy.index + policy[0].length : head ? head.index + head[0].length : 0;
  return html.slice(0, at) + tag + html.slice(at);
}

// Serves dir; resolves to { origin, problems, served, goOffline, close },
// problems being an array the server adds to and the harness empties between
// tests, and served the site's files sent so far, each { name, bytes } as on
// disk. The page runs the tests' files named in before (withProbe) ahead of
// its own scripts.
function serve(dir, { before = [] } = {}) {
  const root = path.resolve(dir);
  for (const name of before) {
    if (!Object.hasOwn(testFiles, name)) {
      throw new Error(`no such test file to put into the page: ${name}`);
    }
  }
  const problems = [];
  const served = [];
  let offline = false;
  const server = http.createServer(async (request, response) => {
    const answer = (status, type, body) => {
      if (status >= 400) {
        problems.push(`HTTP ${status}: ${request.method} ${request.url}`);
      }
      response.writeHead(status, { 'Content-Type': type, 'Content-Length': Buffer.byteLength(body) });
      response.end(request.method === 'HEAD' ? undefined : body);
    };
    let name;
    try {
      name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    } catch {
      answer(400, 'text/plain', 'bad request\n');
      return;
    }
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      answer(405, 'text/plain', 'GET only\n');
      return;
    }
    if (Object.hasOwn(testFiles, name)) {
      answer(200, types['.js'], await fs.readFile(testFiles[name]()));
      return;
    }
    if (offline) {
      // As a server that is gone: the connection is cut, unanswered. The
      // browser's own check for a new service worker (which says so in its
      // Service-Worker header) is for the network alone, and leaves the kept
      // one in charge when it fails; anything else should have been kept.
      if (request.headers['service-worker'] !== 'script') {
        problems.push(`asked for with the site offline, so not kept by its service worker: ${request.method} ${name}`);
      }
      request.socket.destroy();
      return;
    }
    const file = path.join(root, name.endsWith('/') ? `${name}index.html` : name);
    if (file !== root && !file.startsWith(root + path.sep)) {
      problems.push(`fetched from outside the site: ${request.url}`);
      answer(403, 'text/plain', 'outside the site\n');
      return;
    }
    let body;
    try {
      body = await fs.readFile(file);
    } catch {
      answer(404, 'text/plain', 'not found\n');
      return;
    }
    served.push({ name, bytes: body });
    const type = types[path.extname(file).toLowerCase()] || 'application/octet-stream';
    answer(200, type, type.startsWith('text/html') ? withProbe(body.toString('utf8'), before) : body);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      resolve({
        origin: `http://127.0.0.1:${port}`,
        problems,
        served,
        goOffline() {
          offline = true;
        },
        close: () => new Promise((done) => {
          server.closeAllConnections();
          server.close(() => done());
        }),
      });
    });
  });
}

// A page of another origin (another port of the loopback) that holds src in a
// frame, and gives it no more than any frame of another origin gets: the
// frame has no allow attribute, so full screen, say, is not the frame's to
// ask for. The frame fills the page, so that its viewport is the tab's, point
// for point. Resolves to { origin, problems, close }; a request for anything
// but the page is a problem.
function serveFraming(src) {
  const page = '<!doctype html><html lang="en"><head><meta charset="utf-8"><title>A page of another origin</title>' +
    '<link rel="icon" href="data:,"><style>html, body { height: 100%; margin: 0; } ' +
    'iframe { display: block; width: 100%; height: 100%; border: 0; }</style></head>' +
    `<body><iframe src="${src}" title="flag-viewer"></iframe></body></html>`;
  const problems = [];
  const server = http.createServer((request, response) => {
    if (request.url !== '/') {
      problems.push(`asked the framing page's server for ${request.method} ${request.url}`);
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types['.html'], 'Content-Length': Buffer.byteLength(page) });
    response.end(request.method === 'HEAD' ? undefined : page);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      resolve({
        origin: `http://127.0.0.1:${server.address().port}`,
        problems,
        close: () => new Promise((done) => {
          server.closeAllConnections();
          server.close(() => done());
        }),
      });
    });
  });
}

module.exports = { serve, serveFraming, withProbe, probePath };
