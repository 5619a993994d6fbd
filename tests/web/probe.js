// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// Put into the viewer's page by the tests' server, before any of the page's
// own scripts: counts the animation-frame callbacks run and the frames drawn
// (each frame starts with glClear, which is WebGL's clear), without changing
// what either does, and where each frame was drawn: a frame drawn outside an
// animation-frame callback is noted with the event being handled then, and
// the most frames any one callback drew is kept. It notes when the callback
// that drew the first frame ended, in ms from the start of the page's
// navigation, and keeps whatever the page reports going wrong, for the tests
// to read.
//
// It is a file of the page's own origin, not inline code, so that the page's
// Content-Security-Policy lets it run as it lets the page's own scripts.
'use strict';

(() => {
  const counts = { animationFrames: 0, frames: 0, firstFrameAt: null, drawnOutsideCallbacks: [], mostInOneCallback: 0 };
  const problems = [];
  window.flagViewerCounts = counts;
  window.flagViewerProblems = problems;

  // How often the page lost the focus: a driver that can run script only in
  // the tab in front (WebKit's) asks once the page is back.
  window.flagViewerFocusLosses = 0;
  window.addEventListener('blur', (event) => {
    if (event.target === window) {
      window.flagViewerFocusLosses += 1;
    }
  });

  // The frames drawn so far by the animation-frame callback running now, or
  // null between callbacks.
  let inCallback = null;
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => request((time) => {
    counts.animationFrames += 1;
    inCallback = 0;
    try {
      callback(time);
    } finally {
      counts.mostInOneCallback = Math.max(counts.mostInOneCallback, inCallback);
      inCallback = null;
    }
    if (counts.frames > 0 && counts.firstFrameAt === null) {
      counts.firstFrameAt = performance.now();
    }
  });
  for (const context of [window.WebGLRenderingContext, window.WebGL2RenderingContext]) {
    if (!context) {
      continue;
    }
    const clear = context.prototype.clear;
    context.prototype.clear = function (mask) {
      counts.frames += 1;
      if (inCallback === null) {
        counts.drawnOutsideCallbacks.push(window.event ? window.event.type : 'no event');
      } else {
        inCallback += 1;
      }
      return clear.call(this, mask);
    };
  }

  const text = (value) => {
    if (value instanceof Error) {
      return value.stack || String(value);
    }
    if (typeof value === 'object' && value !== null) {
      try {
        return JSON.stringify(value);
      } catch {
        return String(value);
      }
    }
    return String(value);
  };
  for (const level of ['error', 'warn']) {
    const original = console[level];
    console[level] = function (...args) {
      problems.push(`console ${level}: ${args.map(text).join(' ')}`);
      return original.apply(this, args);
    };
  }
  window.addEventListener('error', (event) => {
    // An element that failed to load fires a bare error event at itself,
    // which reaches the window only in capture; the server reports those.
    if (event.target === window) {
      problems.push(`page error: ${event.message} (${event.filename}:${event.lineno})`);
    }
  });
  window.addEventListener('unhandledrejection', (event) => {
    problems.push(`unhandled rejection: ${text(event.reason)}`);
  });
  // Whatever the page loads from another origin, seen by the page itself: the
  // tests' server sees only what is asked of it, and not every driver reports
  // the browser's requests.
  if (window.PerformanceObserver) {
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) {
        if (!/^(data|blob):/.test(entry.name) && new URL(entry.name, location.href).origin !== location.origin) {
          problems.push(`fetched from elsewhere: ${entry.name}`);
        }
      }
    }).observe({ type: 'resource', buffered: true });
  }
  document.addEventListener('securitypolicyviolation', (event) => {
    problems.push(`security policy violation: ${event.violatedDirective} blocked ${event.blockedURI || 'inline code'}` +
      ` (${event.sourceFile || 'the page'}:${event.lineNumber})`);
  });
})();
