// Runs a korvo-view page's own script in node, with a stand-in for the
// browser, and prints what its decoder holds at the cycles asked for: a line
// "C cycle", a line "E" with the cells executed in it, then a line per cell
// "owner text". The test holds every line against the C++ replay.
//   node page_in_node.js PAGE CYCLE...
'use strict';
const fs = require('fs');
const vm = require('vm');

const [pagePath, ...cycles] = process.argv.slice(2);
const page = fs.readFileSync(pagePath, 'utf8');
function between(from, to) {
  const start = page.indexOf(from);
  if (start < 0) throw new Error('the page has no ' + from);
  const end = page.indexOf(to, start + from.length);
  return page.substring(start + from.length, end);
}
const texts = {
  'korvo-header': between('<script id="korvo-header" type="application/json">', '</script>'),
  'korvo-data': between('<script id="korvo-data" type="application/octet-stream">', '</script>'),
};
const script = page.substring(page.lastIndexOf('<script>') + '<script>'.length, page.lastIndexOf('</script>'));

// Anything the drawing code touches: every property is another stand-in,
// every call returns one, and what is stored stays.
function standIn() {
  const kept = {};
  return new Proxy(function () {}, {
    get(target, key) {
      if (key in kept) return kept[key];
      if (key === Symbol.toPrimitive) return () => '';
      if (typeof key === 'symbol') return undefined;
      return (kept[key] = standIn());
    },
    set(target, key, value) { kept[key] = value; return true; },
    apply() { return standIn(); },
    construct() { return standIn(); },
  });
}
const document = {
  getElementById: (id) => (id in texts ? { textContent: texts[id] } : standIn()),
  createElement: () => standIn(),
  addEventListener: () => {},
  body: standIn(),
};
const window = { addEventListener: () => {} };
const context = {
  document, window, location: { hash: '' }, atob, Math, JSON, String, Number, Array, Uint8Array, Int8Array,
  Int32Array, Error, RegExp, requestAnimationFrame: () => 0, performance: { now: () => 0 }, console,
};
vm.runInNewContext(script, context);

const view = window.korvoView;
const out = [];
for (const cycle of cycles) {
  const at = view.seek(Number(cycle));
  out.push('C ' + at, ['E'].concat(view.executing()).join(' '));
  // The core size is the header's; owner(i) is undefined past it.
  for (let i = 0; view.owner(i) !== undefined; ++i) out.push(view.owner(i) + ' ' + view.text(i));
}
process.stdout.write(out.join('\n') + '\n');
