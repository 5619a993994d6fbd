// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// The page's Content-Security-Policy: it lets the page load only its own
// files, scripts only from files (with 'wasm-unsafe-eval' for the module), and
// it is in force: an inline script and eval are refused, in every engine.
'use strict';

const assert = require('node:assert/strict');
const { describeViewer } = require('./support.js');

const viewerTest = describeViewer();

// The policy's directives, each to its list of sources.
function directives(policy) {
  return Object.fromEntries(policy.split(';').map((d) => d.trim().split(/\s+/)).filter((d) => d[0])
    .map(([name, ...sources]) => [name, sources]));
}

viewerTest('the page names its own files alone, and runs no inline script', async (viewer) => {
  const page = await viewer.evaluate(() => ({
    policy: document.querySelector('meta[http-equiv="Content-Security-Policy"]')?.content,
    inlineScripts: [...document.scripts].filter((s) => !s.src).length,
    handlers: [...document.querySelectorAll('*')].flatMap((e) => [...e.attributes].map((a) => a.name))
      .filter((name) => name.startsWith('on') || name === 'style'),
  }));
  assert.ok(page.policy, 'the page has no policy');
  const policy = directives(page.policy);
  assert.deepEqual(policy['default-src'], ["'self'"]);
  assert.deepEqual(policy['script-src'], ["'self'", "'wasm-unsafe-eval'"]);
  for (const [name, sources] of Object.entries(policy)) {
    for (const source of sources) {
      assert.ok(["'self'", "'none'", "'wasm-unsafe-eval'"].includes(source), `${name} lets in ${source}`);
    }
  }
  assert.equal(page.inlineScripts, 0, 'inline scripts');
  assert.deepEqual(page.handlers, [], 'inline handlers or styles');
});

viewerTest('the policy is in force: an inline script and eval are refused, and the viewer goes on', async (viewer) => {
  assert.deepEqual(await viewer.problems(), []);
  await viewer.evaluate(() => new Promise((resolve, reject) => {
    const check = document.createElement('script');
    check.src = '/__flag-viewer-test__/policy-check.js';
    check.onload = resolve;
    check.onerror = () => reject(new Error('the policy check did not load'));
    document.head.append(check);
  }));
  assert.deepEqual(await viewer.evaluate(() => window.flagViewerPolicy),
    { inlineScript: false, eval: false, newFunction: false });
  // The browser reports each refusal; those are the only problems there are.
  const problems = await viewer.problems();
  assert.ok(problems.length > 0 && problems.every((p) => /policy|refused|violat|csp|unsafe-eval|inline/i.test(p)),
    `[${viewer.engine}] ${problems.join('\n')}`);
  await viewer.forgetProblems();
  await viewer.turnTo(30, 40);
});
