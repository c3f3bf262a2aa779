"""The play page in headless chromium against a loopback static server:
diagnostics, range messages and results equal the korvo program's, the
replayed map equals korvo-view's page of the same round pixel for pixel, the
share link restores the page, a hostile link stays inert, a long battle
stops, and nothing is written to the console.

  page_test.py PAGE_DIR KORVO KORVO_VIEW SHARED_DIR SCREENSHOT

Exits 77 (skipped) without chromium or without the page's build; the cases
on the players' warriors skip without SHARED_DIR."""

import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser, BrowserError, Server  # noqa: E402

page_dir, korvo, korvo_view, shared, screenshot = map(os.path.abspath, sys.argv[1:6])
work = tempfile.mkdtemp(prefix='korvo-play-test-')

SETTINGS = ['rounds', 'coresize', 'cycles', 'processes', 'length', 'distance', 'watch']
FLAGS = ['icws88', 'extended', 'fixed', 'koth', 'brief']


def link_for(warriors, settings=None, flags=None):
    """A share link's fragment, as the page makes one."""
    state = {'settings': dict(settings or {}), 'warriors': [{'name': n, 'text': t} for n, t in warriors]}
    for f, on in (flags or {}).items():
        state['settings'][f] = on
    raw = json.dumps(state).encode()
    return base64.urlsafe_b64encode(raw).decode().rstrip('=')


def korvo_words(settings, flags):
    words = []
    for key, option in (('rounds', '-r'), ('coresize', '-s'), ('cycles', '-c'), ('processes', '-p'),
                        ('length', '-l'), ('distance', '-d')):
        value = settings.get(key, {'rounds': '1', 'coresize': '8000', 'cycles': '80000', 'processes': '8000',
                                   'length': '100', 'distance': ''}[key]).strip()
        if key == 'distance' and value == '':
            continue
        words += [option, value]
    for key, option in (('icws88', '-8'), ('extended', '-x'), ('fixed', '-f'), ('koth', '-k'), ('brief', '-b')):
        if flags.get(key, key == 'fixed'):
            words.append(option)
    return words


def native(program, words, warriors):
    """The program run on the warriors as files of those names in a folder of their own."""
    folder = tempfile.mkdtemp(dir=work)
    for name, text in warriors:
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(text.encode())
    run = subprocess.run([program] + words + [n for n, _ in warriors], cwd=folder, capture_output=True,
                         timeout=300)
    return run.returncode, run.stdout.decode('utf-8', 'replace'), run.stderr.decode('utf-8', 'replace')


def read(path):
    with open(path, encoding='utf-8', errors='replace', newline='') as f:
        return f.read()


class Page:
    def __init__(self, browser, server):
        self.b, self.url = browser, server.url

    def open(self, fragment=''):
        self.b.navigate('about:blank')
        self.b.navigate(self.url + 'index.html' + ('#' + fragment if fragment else ''))
        self.b.wait('document.body.dataset.checked !== undefined', 60)

    def checked(self):
        """Waits for the check of the page as it is now."""
        self.b.evaluate('delete document.body.dataset.checked; korvoPlay.check(); 0')
        self.b.wait('document.body.dataset.checked !== undefined', 60)

    def fight(self):
        self.b.evaluate('delete document.body.dataset.fought; delete document.body.dataset.viewing; korvoPlay.fight(); 0')
        self.b.wait('document.body.dataset.fought !== undefined', 240)

    def diagnostics(self):
        return self.b.evaluate('Array.from(document.querySelectorAll("#warriors pre.diagnostics"), p => p.textContent)')


def case_diagnostics(page):
    """Per warrior, exactly what korvo prints assembling it; the bad lines
    marked; a refused option shows korvo's own message."""
    bad = ';redcode-94\n;name Faulty <b>one</b>\n        mov.i  0, 1\nhere    jmp    nowhere\n        dat    #1, #2, #3\n        spl    here\n        mov.x  $1\n'
    warned = ';redcode-94\n;name Warned\n        org    later\n        mov    0, 1\n        end    0\n'
    good = ';redcode-94\n;name Fine\n        mov.i  0, 1\n'
    table = [
        ([('first.red', bad), ('second.red', good)], {}, {}),
        ([('second.red', good), ('third.red', warned), ('bad88.red', bad)], {'coresize': '800'}, {'icws88': True}),
        ([('only.red', warned)], {}, {}),
        # So many errors that the assembler gives up: its way out is an exception.
        ([('many.red', ';redcode-94\n' + 'bogus line here\n' * 400), ('second.red', good)], {}, {}),
    ]
    failures = []
    for warriors, settings, flags in table:
        page.open(link_for(warriors, settings, flags))
        shown = page.diagnostics()
        status, _, err = native(korvo, korvo_words(settings, flags), warriors)
        # korvo stops at the first warrior that fails: compare that far.
        upto, text = 0, ''
        for i, s in enumerate(shown):
            text += s
            upto = i
            if page.b.evaluate('document.querySelectorAll("#warriors pre.diagnostics")[%d].classList.contains("failed")' % i):
                break
        if text != err:
            failures.append('%s: the page shows %r, korvo prints %r' % ([n for n, _ in warriors], text, err))
        marked = page.b.evaluate('Array.from(document.querySelectorAll("#warriors .warrior")[%d].querySelectorAll(".gutter .error, .gutter .warning"), s => s.textContent)' % upto)
        lines = sorted({int(line) for line in __import__('re').findall(r'^(?:Error|Warning) in line (\d+):', err, 8)})
        if sorted(int(m) for m in marked) != lines:
            failures.append('marked lines %s, korvo names %s' % (marked, lines))
    # Range messages: the parser's own, for numbers out of range and words that are none.
    for settings in ({'coresize': '1'}, {'rounds': 'many'}, {'cycles': '99999999999'}, {'distance': '5000'}):
        warriors = [('a.red', good), ('b.red', good)]
        page.open(link_for(warriors, settings))
        shown = page.b.evaluate('document.getElementById("settingsError").textContent')
        status, _, err = native(korvo, korvo_words(settings, {}), warriors)
        if status != 2 or shown != err:
            failures.append('%s: the page shows %r, korvo (status %d) prints %r' % (settings, shown, status, err))
    assert not failures, '\n'.join(failures)


def battle_case(page, warriors, settings, flags, watch_cycles, name):
    """The page's results equal korvo's; its replay of the watched round
    equals korvo-view's page of that round at the cycles chosen."""
    page.open(link_for(warriors, settings, flags))
    page.fight()
    shown = page.b.evaluate('korvoPlay.results()')
    status, out, err = native(korvo, korvo_words(settings, flags), warriors)
    assert status == 0, 'korvo failed: ' + err
    assert shown == out + err, '%s: the page shows\n%s\nkorvo prints\n%s' % (name, shown, out + err)
    page.b.wait('document.body.dataset.viewing !== undefined', 60)
    round_ = settings.get('watch', '1')
    out_page = os.path.join(work, name + '-view.html')
    status, _, err = native(korvo_view, korvo_words(settings, flags) + ['--round', round_, '--output', out_page],
                            warriors)
    assert status == 0, 'korvo-view failed: ' + err
    sample = '''(function (v, c) {
      var cycle = v.seek(c), cells = [], i, size = %d;
      for (i = 0; i < size; ++i) cells.push(v.pixel(i).join(','));
      return { cycle: cycle, pixels: cells.join(' '), text: [0, 1, 2, size - 1].map(v.text).join('|') };
    })(%s, %d)'''
    size = int(settings.get('coresize', '8000'))
    ours = {c: page.b.evaluate(sample % (size, 'korvoPlay.viewer()', c)) for c in watch_cycles}
    assert ours[watch_cycles[-1]]['pixels'] != ours[watch_cycles[0]]['pixels'], 'the map never changed'
    page.b.navigate('file://' + out_page + '#cycle=0')
    for c in watch_cycles:
        theirs = page.b.evaluate(sample % (size, 'window.korvoView', c))
        assert ours[c] == theirs, '%s: at cycle %d the map differs from korvo-view\'s' % (name, c)


def warriors_from(folder, names):
    return [(n, read(os.path.join(shared, 'warriors', folder, n))) for n in names]


def case_hill88_battle(page):
    warriors = warriors_from('hill88', ['acidrain.red', 'alien22.red', 'annoying.red'])
    battle_case(page, warriors, {'rounds': '24', 'watch': '3'}, {'icws88': True, 'koth': True},
                [0, 1, 57, 1000, 5000, 80000], 'hill88')


def case_extended_battle(page):
    warriors = warriors_from('outside-dialect', ['sunset.red', 'pattelsvirus.red', 'bluecandle.red'])
    battle_case(page, warriors, {'rounds': '12', 'watch': '2'}, {'extended': True, 'koth': True},
                [0, 2, 300, 4000, 80000], 'extended')
    # The plain report too, listings and all.
    battle_case(page, warriors[:2], {'rounds': '5', 'coresize': '8000'}, {'extended': True},
                [0, 700], 'extended-plain')


def case_share_link(page):
    page.open(link_for([('x.red', ';redcode-94\n;name X\n        mov.i  0, 1\n')]))
    b = page.b
    b.evaluate('''(function () {
      var set = function (id, v) { var e = document.getElementById(id); e.value = v; e.dispatchEvent(new Event('input')); };
      set('rounds', '7'); set('coresize', '800'); set('cycles', '8000'); set('processes', '80');
      set('length', '20'); set('distance', '20'); set('watch', '3');
      document.getElementById('icws88').checked = true; document.getElementById('fixed').checked = false;
      var names = document.querySelectorAll('#warriors .name'), texts = document.querySelectorAll('#warriors textarea');
      names[0].value = 'renamed one.red'; texts[0].value = ';redcode\\n;name Ünïcode ✓\\n  mov 0, 1\\n';
      document.getElementById('add').click();
      document.querySelectorAll('#warriors textarea')[1].value = 'second\\ttext';
      return 0; })()''')
    state = 'JSON.stringify([%s, %s, Array.from(document.querySelectorAll("#warriors .name"), e => e.value), Array.from(document.querySelectorAll("#warriors textarea"), e => e.value)])' % (
        '[' + ','.join('document.getElementById("%s").value' % k for k in SETTINGS) + ']',
        '[' + ','.join('document.getElementById("%s").checked' % k for k in FLAGS) + ']')
    before = b.evaluate(state)
    url = b.evaluate('korvoPlay.shareLink()')
    assert url == b.evaluate('location.href') and '#' in url
    b.navigate('about:blank')
    b.navigate(url)
    b.wait('document.body.dataset.checked !== undefined', 60)
    after = b.evaluate(state)
    assert after == before, 'restored %s, shared %s' % (after, before)


def case_hostile_link(page):
    b = page.b
    evil = '<img src=x onerror="window.pwned=1"><script>window.pwned=2</script>'
    fragments = [
        link_for([(evil, ';name ' + evil + '\n;author ' + evil + '\n;</textarea><script>window.pwned=3</script>\n;assert 1\n mov 0, 1\n'),
                  ('../../etc/passwd', ' mov 0, 1\n')],
                 {'coresize': evil, 'rounds': {'toString': 'x'}, '__proto__': {'polluted': True}},
                 {'koth': 'yes', 'icws88': 1}),
        base64.urlsafe_b64encode(b'{"__proto__": {"polluted": 1}, "warriors": {"length": 5}}').decode(),
        base64.urlsafe_b64encode(json.dumps({'warriors': [{'name': 'w', 'text': ' mov 0, 1\n'}] * 100}).encode()).decode(),
        'not base64 at all %%%',
        base64.urlsafe_b64encode(b'[[[[[[[[').decode(),
    ]
    for fragment in fragments:
        page.open(fragment)
        found = b.evaluate('''JSON.stringify({
          pwned: window.pwned === undefined ? null : window.pwned, polluted: ({}).polluted === undefined ? null : 1,
          images: document.querySelectorAll('img').length, scripts: document.scripts.length,
          warriors: document.querySelectorAll('#warriors .warrior').length,
          names: Array.from(document.querySelectorAll('#warriors .name'), e => e.value),
          coresize: document.getElementById('coresize').value })''')
        found = json.loads(found)
        assert found['pwned'] is None and found['polluted'] is None, found
        assert found['images'] == 0 and found['scripts'] == 1, found
        assert found['warriors'] <= 36, found
        assert found['coresize'] in ('8000', evil), found
    # The first link's names and texts are shown as they are and fought
    # with: the replay shows the markup as text too.
    page.open(fragments[0])
    names = b.evaluate('Array.from(document.querySelectorAll("#warriors .name"), e => e.value)')
    assert names[0] == evil, names
    b.evaluate('document.getElementById("coresize").value = "8000"; 0')
    page.checked()
    page.fight()
    b.wait('document.body.dataset.viewing !== undefined', 60)
    inner = b.evaluate('''JSON.stringify((function (d) { return { images: d.querySelectorAll('img').length,
      scripts: Array.from(d.scripts, e => e.id || e.src.replace(/^.*\//, '')), names: Array.from(d.querySelectorAll('.warrior .title span:last-child'), e => e.textContent),
      pwned: d.defaultView.pwned === undefined ? null : 1 }; })(document.getElementById('viewer').contentDocument))''')
    inner = json.loads(inner)
    assert inner['images'] == 0 and inner['pwned'] is None, inner
    assert inner['scripts'] == ['korvo-header', 'korvo-data', 'viewer.js', 'view.js'], inner
    assert any(evil in n for n in inner['names']), inner


def case_stop(page):
    imp = ';redcode-94\n;name Imp\n        mov.i  0, 1\n'
    page.open(link_for([('a.red', imp), ('b.red', imp)], {'rounds': '1000000'}))
    b = page.b
    b.evaluate('korvoPlay.fight(); 0')
    b.wait('document.getElementById("state").textContent.indexOf("Fighting") === 0', 10)
    b.evaluate('korvoPlay.stop(); 0')
    b.wait('document.getElementById("state").textContent === "Ready."', 60)
    b.evaluate('var r = document.getElementById("rounds"); r.value = "2"; r.dispatchEvent(new Event("input")); 0')
    page.checked()
    page.fight()
    assert 'Results:' in b.evaluate('korvoPlay.results()')


def harmless(message):
    """The browser's own messages about what the test does, not the page:
    its probe for /favicon.ico on a new origin (the page names its icon), and
    its advice on the many canvas reads of the pixel comparison."""
    return (message.startswith('log error: Failed to load resource') and message.endswith('/favicon.ico')) or \
        'willReadFrequently' in message


def main():
    program = shutil.which('chromium') or shutil.which('chromium-browser')
    if program is None:
        print('skipped: no chromium to load the page in (Debian package chromium)')
        return 77
    if not os.path.exists(os.path.join(page_dir, 'korvo.wasm')):
        print('skipped: the page is not built (emcmake cmake -S tools/play -B build-wasm && cmake --build build-wasm)')
        return 77
    have_shared = os.path.isdir(os.path.join(shared, 'warriors', 'hill88'))
    server = Server(page_dir)
    try:
        browser = Browser(program)
    except (BrowserError, OSError) as e:
        server.close()
        print('skipped: chromium could not start here: %s' % e)
        return 77
    page = Page(browser, server)
    cases = [case_diagnostics, case_share_link, case_hostile_link, case_stop]
    if have_shared:
        cases += [case_hill88_battle, case_extended_battle]
    else:
        print('skipped without %s: the battles of the players\' warriors' % shared)
    passed = failed = 0
    try:
        for case in cases:
            del browser.events[:]
            try:
                case(page)
                messages = [m for m in browser.console() if not harmless(m)]
                assert not messages, 'console: ' + '\n'.join(messages)
                passed += 1
                print('ok %s' % case.__name__)
            except (AssertionError, BrowserError) as e:
                failed += 1
                print('FAILED %s: %s' % (case.__name__, e))
                traceback.print_exc(limit=3)
        # The screenshot: the project's own examples, midway through the round.
        examples = [(n, read(os.path.join(page_dir, 'examples', n))) for n in ('dwarf.red', 'lookout.red')]
        browser.send('Emulation.setDeviceMetricsOverride', width=1600, height=1250, deviceScaleFactor=1, mobile=False)
        page.open(link_for(examples, {'rounds': '10'}, {'brief': True}))
        page.fight()
        browser.wait('document.body.dataset.viewing !== undefined', 60)
        browser.evaluate('korvoPlay.viewer().seek(600); 0')
        os.makedirs(os.path.dirname(os.path.abspath(screenshot)), exist_ok=True)
        browser.screenshot(screenshot)
    finally:
        browser.close()
        server.close()
        shutil.rmtree(work, ignore_errors=True)
    print('%d passed, %d failed' % (passed, failed))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
