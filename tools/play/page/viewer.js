// The replay frame: korvo-view's own page script, given the header and the
// turn stream that korvo-view would have embedded. The play page hands them
// over in one message; they go in as text, and view.js reads them as it
// reads its own page.
(function () {
  'use strict';
  var started = false;
  window.addEventListener('message', function (event) {
    if (started || event.origin !== location.origin || event.source !== window.parent) return;
    var data = event.data;
    if (!data || typeof data.header !== 'string' || typeof data.stream !== 'string') return;
    started = true;
    document.getElementById('korvo-header').textContent = data.header;
    document.getElementById('korvo-data').textContent = data.stream;
    var script = document.createElement('script');
    script.src = 'view.js';
    script.addEventListener('load', function () { window.parent.postMessage({ viewerReady: true }, location.origin); });
    document.body.appendChild(script);
  });
  window.parent.postMessage({ viewerLoaded: true }, location.origin);
})();
