// Takes the README's picture of the web page: the page in headless Chromium,
// once its canvas shows the flag face-on as the flag's geometry says it
// should, so a picture of a broken build is never kept.
//
//   node tools/web_screenshot.js PAGE_DIR OUT.png
//
// Runs through the web tests' harness (tests/web/support.js), with its
// environment: NODE_PATH with puppeteer-core, FLAG_VIEWER_JUDGE.
'use strict';

const { firstFrameDrawn, judge, launch, loadPage, serve } = require('../tests/web/support.js');

async function main() {
  const [dir, out] = process.argv.slice(2);
  if (!dir || !out) {
    throw new Error('usage: node tools/web_screenshot.js PAGE_DIR OUT.png');
  }
  const server = await serve(dir);
  const chrome = await launch();
  try {
    const page = await chrome.browser.newPage();
    const canvas = await loadPage(page, server.origin);
    await firstFrameDrawn(page);
    const verdict = await judge(await page.screenshot({ clip: canvas, type: 'png' }), { angToX: 0, angToY: 0 });
    if (!verdict.ok) {
      throw new Error(`the page does not show the flag face-on: ${verdict.report}`);
    }
    // The page's content with its margin: the canvas and the line below it.
    const clip = await page.evaluate(() => {
      const r = document.body.getBoundingClientRect();
      const range = document.createRange();
      range.selectNodeContents(document.querySelector('p'));
      const text = range.getBoundingClientRect();
      return { x: 0, y: 0, width: Math.ceil(text.right + 8), height: Math.ceil(r.bottom) };
    });
    await page.screenshot({ path: out, clip, type: 'png' });
  } finally {
    await chrome.close();
    server.close();
  }
}

main().catch((error) => {
  console.error(error.message);
  process.exit(1);
});
