// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// Put into the viewer's page by the policy's test, as a file of the page's
// origin: tries what the page's Content-Security-Policy must refuse, an
// inline script and eval, and notes what ran in window.flagViewerPolicy.
'use strict';

(() => {
  const ran = { inlineScript: false, eval: false, newFunction: false };
  window.flagViewerPolicy = ran;
  window.flagViewerInlineRan = () => {
    ran.inlineScript = true;
  };
  const inline = document.createElement('script');
  inline.textContent = 'window.flagViewerInlineRan();';
  document.head.append(inline);
  try {
    // eslint-disable-next-line no-eval
    ran.eval = eval('true');
  } catch {
    // Refused, as it should be.
  }
  try {
    ran.newFunction = new Function('return true')();
  } catch {
    // Refused too.
  }
})();
