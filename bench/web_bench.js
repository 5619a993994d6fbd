// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// Weighs the viewer's web page beside the baseline's, compiled the same way,
// and times each from navigation to its first correct frame in each of the
// web tests' browser engines, with software WebGL: headless Chromium, Firefox
// and WebKitGTK on Xvfb servers of their own (--engines names fewer). Prints
// rows for the benchmarks' table.
//
//   node web_bench.js --viewer DIR --baseline DIR [--rounds N] [--engines chromium,firefox,webkit]
//
// Runs through the web tests' harness (tests/web/support.js), so it needs the
// same environment: NODE_PATH with the tests' npm packages, FLAG_VIEWER_JUDGE.
//
// Each load is a first visit: a fresh browser context (in WebKit, a fresh
// browser), so nothing comes from the HTTP cache or a compiled-code cache. The
// first frame's time is when the animation-frame callback that drew it ended,
// taken in the page; the picture is then judged, and a load whose first frame
// is wrong fails the run.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { parseArgs } = require('node:util');
const zlib = require('node:zlib');
const { firstFrameDrawn, judge, launch, loadPage, serve } = require('../tests/web/support.js');

const { values: options } = parseArgs({
  options: {
    viewer: { type: 'string' },
    baseline: { type: 'string' },
    rounds: { type: 'string', default: '15' },
    engines: { type: 'string', default: 'chromium,firefox,webkit' },
  },
});
const rounds = Number(options.rounds);

function summary(samples, decimals) {
  const sorted = [...samples].sort((a, b) => a - b);
  const n = sorted.length;
  const median = n % 2 ? sorted[(n - 1) / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
  return { median, cells: [median, sorted[0], sorted[n - 1]].map((v) => v.toFixed(decimals)) };
}

// One row of the table, in the benchmarks' own layout (bench/report.cpp).
function row(what, viewer, baseline, decimals, target = '-') {
  const v = summary(viewer, decimals);
  const b = summary(baseline, decimals);
  const ratio = b.median ? (v.median / b.median).toFixed(3) : '-';
  console.log(`| ${what} | ${v.cells.join(' | ')} | ${b.cells.join(' | ')} | ${ratio} | ${target} |`);
}

function weigh(dir, file) {
  const bytes = fs.readFileSync(path.join(dir, file));
  return { plain: bytes.length, gzipped: zlib.gzipSync(bytes, { level: 9 }).length };
}

// Milliseconds from navigation to the end of the first frame's callback.
async function firstFrame(browser, server, quad) {
  const viewer = await loadPage(browser, server, { isolated: true });
  try {
    const { firstFrameAt, frames } = await firstFrameDrawn(viewer);
    const verdict = await judge(await viewer.picture(), { angToX: 0, angToY: 0 }, { quad });
    if (frames !== 1 || !verdict.ok) {
      throw new Error(`${server.origin}: the first frame is not the picture (${frames} frames): ${verdict.report}`);
    }
    return firstFrameAt;
  } finally {
    await viewer.close();
  }
}

// What a first visit loads, the manifest's icons aside: the page, its script
// and style, emscripten's script and module, the manifest and the worker.
const firstVisit = ['index.html', 'page.js', 'style.css', 'index.js', 'index.wasm', 'manifest.webmanifest', 'sw.js'];

// The first frames' times of both subjects in one engine, interleaved.
async function timeFirstFrames(engine, subjects) {
  const browser = await launch(engine);
  const times = { viewer: [], baseline: [] };
  try {
    // A load of each that is not recorded, so that the first one measured
    // does not pay for starting the browser's processes.
    for (const subject of Object.values(subjects)) {
      await firstFrame(browser, subject.server, subject.quad);
    }
    // The order turned round every round.
    for (let round = 0; round < rounds; round += 1) {
      const order = round % 2 ? ['baseline', 'viewer'] : ['viewer', 'baseline'];
      for (const name of order) {
        const subject = subjects[name];
        times[name].push(await firstFrame(browser, subject.server, subject.quad));
      }
    }
  } finally {
    await browser.close();
  }
  return times;
}

async function main() {
  const subjects = { viewer: { dir: options.viewer, quad: false }, baseline: { dir: options.baseline, quad: true } };
  for (const subject of Object.values(subjects)) {
    subject.js = weigh(subject.dir, 'index.js');
    subject.wasm = weigh(subject.dir, 'index.wasm');
    subject.visit = firstVisit.map((file) => weigh(subject.dir, file).gzipped).reduce((a, b) => a + b, 0);
    subject.server = await serve(subject.dir);
  }
  const times = {};
  try {
    for (const engine of options.engines.split(',')) {
      times[engine] = await timeFirstFrames(engine, subjects);
    }
  } finally {
    for (const subject of Object.values(subjects)) {
      await subject.server.close();
    }
  }
  const { viewer, baseline } = subjects;
  row('web page: JavaScript (bytes)', [viewer.js.plain], [baseline.js.plain], 0);
  row('web page: JavaScript gzipped (bytes)', [viewer.js.gzipped], [baseline.js.gzipped], 0);
  row('web page: wasm (bytes)', [viewer.wasm.plain], [baseline.wasm.plain], 0);
  row('web page: wasm gzipped (bytes)', [viewer.wasm.gzipped], [baseline.wasm.gzipped], 0);
  row('web page: a first visit, gzipped (bytes)', [viewer.visit], [baseline.visit], 0, '<= 32768');
  const where = { chromium: 'headless Chromium', firefox: 'Firefox on Xvfb', webkit: 'WebKitGTK on Xvfb' };
  for (const [engine, { viewer: v, baseline: b }] of Object.entries(times)) {
    row(`web page: navigation to the first correct frame, ${where[engine]} (ms)`, v, b, 1);
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
