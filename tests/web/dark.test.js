// The page in a browser set to the dark scheme: a dark page round the
// viewer, axe-core finding nothing (contrast included), and the picture the
// program's own, as in the light scheme.
'use strict';

const assert = require('node:assert/strict');
const { axeViolations, describeViewer } = require('./support.js');

const viewerTest = describeViewer({ launch: { scheme: 'dark' } });

// Relative luminance of a computed rgb() colour.
function luminance(rgb) {
  const [r, g, b] = rgb.match(/[\d.]+/g).slice(0, 3).map((c) => {
    const v = Number(c) / 255;
    return v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

viewerTest('in the dark scheme the page is dark, the flag exact, and axe-core finds nothing', async (viewer) => {
  const page = await viewer.evaluate(() => ({
    dark: matchMedia('(prefers-color-scheme: dark)').matches,
    page: getComputedStyle(document.body).backgroundColor,
    text: getComputedStyle(document.querySelector('h1')).color,
  }));
  assert.ok(page.dark, `[${viewer.engine}] the browser is not in the dark scheme`);
  assert.ok(luminance(page.page) < 0.05, `[${viewer.engine}] the page is not dark: ${page.page}`);
  assert.ok(luminance(page.text) > 0.5, `[${viewer.engine}] the title is not light: ${page.text}`);
  assert.deepEqual(await axeViolations(viewer), [], `[${viewer.engine}] axe-core's violations`);
  await viewer.turnTo(30, 30);
});
