// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// Takes the README's picture of the web page: the page in headless Chromium,
// once its canvas shows the flag face-on as the flag's geometry says it
// should, so a picture of a broken build is never kept.
//
//   node tools/web_screenshot.js PAGE_DIR OUT.png
//
// Runs through the web tests' harness (tests/web/support.js), with its
// environment: NODE_PATH with the tests' npm packages, FLAG_VIEWER_JUDGE.
'use strict';

const fs = require('node:fs');
const { firstFrameDrawn, judge, launch, loadPage, serve } = require('../tests/web/support.js');

async function main() {
  const [dir, out] = process.argv.slice(2);
  if (!dir || !out) {
    throw new Error('usage: node tools/web_screenshot.js PAGE_DIR OUT.png');
  }
  const server = await serve(dir);
  const browser = await launch('chromium');
  try {
    const viewer = await loadPage(browser, server);
    await firstFrameDrawn(viewer);
    const verdict = await judge(await viewer.picture(), { angToX: 0, angToY: 0 });
    if (!verdict.ok) {
      throw new Error(`the page does not show the flag face-on: ${verdict.report}`);
    }
    // The page's content with its margin: the window, centred, and the
    // line below it.
    const clip = await viewer.evaluate(() => {
      const r = document.body.getBoundingClientRect();
      const range = document.createRange();
      range.selectNodeContents(document.querySelector('.hint'));
      const text = range.getBoundingClientRect();
      const left = Math.max(0, Math.floor(Math.min(text.left, document.getElementById('viewer').getBoundingClientRect().left) - 16));
      return { x: left, y: 0, width: Math.ceil(r.width + 16) - 2 * left, height: Math.ceil(r.bottom) };
    });
    // Chromium pictures just the box asked for.
    fs.writeFileSync(out, (await viewer.tab.picture(clip)).png);
  } finally {
    await browser.close();
    await server.close();
  }
}

main().catch((error) => {
  console.error(error.message);
  process.exit(1);
});
