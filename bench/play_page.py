"""The browser page's figures: the size of its WebAssembly, how long the
page takes from navigation to an engine ready for the first check, and the
engine's speed in the browser against the native program on one thread, on
the same fixed-series battles (medians of a few runs each).

  python3 bench/play_page.py build-wasm/page build/korvo [SHARED_DIR]
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'play'))
sys.argv += [] if len(sys.argv) > 3 else [os.path.join(os.path.dirname(__file__), '..', '..', 'shared')]
page_dir, korvo, shared = map(os.path.abspath, sys.argv[1:4])
sys.argv = [sys.argv[0], page_dir, korvo, korvo, shared, os.devnull]
import page_test  # noqa: E402
from browser import Browser, Server  # noqa: E402

REPEATS = 5


def read(folder, name):
    return page_test.read(os.path.join(folder, name))


def battles():
    examples = os.path.join(page_dir, 'examples')
    found = [('examples: dwarf, lookout, copier -r 100',
              [(n, read(examples, n)) for n in ('dwarf.red', 'lookout.red', 'copier.red')],
              {'rounds': '100'}, {})]
    hill88 = os.path.join(shared, 'warriors', 'hill88')
    if os.path.isdir(hill88):
        found.append(('hill88: acidrain, alien22, annoying -8 -r 100',
                      [(n, read(hill88, n)) for n in ('acidrain.red', 'alien22.red', 'annoying.red')],
                      {'rounds': '100'}, {'icws88': True}))
        outside = os.path.join(shared, 'warriors', 'outside-dialect')
        found.append(('extended: sunset, pattelsvirus, bluecandle -x -r 100',
                      [(n, read(outside, n)) for n in ('sunset.red', 'pattelsvirus.red', 'bluecandle.red')],
                      {'rounds': '100'}, {'extended': True}))
    return found


def native_seconds(words, warriors):
    folder = tempfile.mkdtemp()
    for name, text in warriors:
        with open(os.path.join(folder, name), 'w') as f:
            f.write(text)
    times = []
    for _ in range(REPEATS):
        start = time.perf_counter()
        subprocess.run([korvo, '-j', '1'] + words + [n for n, _ in warriors], cwd=folder, check=True,
                       stdout=subprocess.DEVNULL)
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def main():
    wasm = os.path.getsize(os.path.join(page_dir, 'korvo.wasm'))
    print('korvo.wasm: %d bytes (%.2f MB)' % (wasm, wasm / 1e6))
    server = Server(page_dir)
    browser = Browser('chromium')
    page = page_test.Page(browser, server)
    loads = []
    for _ in range(REPEATS):
        browser.navigate('about:blank')
        start = time.perf_counter()
        browser.send('Page.navigate', url=server.url + 'index.html')
        browser.wait('document.body && document.body.dataset.checked !== undefined', 60)
        loads.append(time.perf_counter() - start)
    print('page load to the first check: median %.0f ms' % (1000 * statistics.median(loads)))
    for name, warriors, settings, flags in battles():
        page.open(page_test.link_for(warriors, settings, flags))
        times = []
        for _ in range(REPEATS):
            page.fight()
            times.append(float(browser.evaluate('document.body.dataset.milliseconds')) / 1000)
        ours = statistics.median(times)
        theirs = native_seconds(page_test.korvo_words(settings, flags), warriors)
        print('%s: browser %.3f s, native one thread %.3f s, ratio %.2f' % (name, ours, theirs, ours / theirs))
    browser.close()
    server.close()


if __name__ == '__main__':
    main()
