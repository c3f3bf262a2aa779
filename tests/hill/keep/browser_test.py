#!/usr/bin/env python3
"""korvo-hill serve in headless chromium, over 127.0.0.1 only.

  browser_test.py KORVO_HILL PLAY_TEST_DIR SHARED_DIR SCREENSHOT [PLAY_PAGE]

Hostile names, authors and source lines are inert on every page: none of
their markup becomes an element, none of their script runs, and the browser
writes nothing to its console. The submission form is filled and posted from
the browser (its text area, then a file upload) and the warrior is then in
the hill's status; a refusal comes back as a page. Every link on the pages
answers. The ranking page of a hill of real warriors is screenshotted. With
PLAY_PAGE built, the browser page served by --play runs a battle under its
own policy, as the hills' pages do, with nothing on the console.

Exits 77 (skipped) without chromium; the screenshot's hill is made of the
project's examples when SHARED_DIR has no hill88 warriors."""

import json
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback
import urllib.error
import urllib.parse
import urllib.request

HILL, PLAY_TESTS, SHARED, SCREENSHOT = map(os.path.abspath, sys.argv[1:5])
PLAY_PAGE = os.path.abspath(sys.argv[5]) if len(sys.argv) > 5 else None
sys.path.insert(0, PLAY_TESTS)
from browser import Browser, BrowserError  # noqa: E402

SMALL = ["-r", "2", "-s", "800", "-c", "2000", "-l", "20", "-d", "20"]
# Each would set window.pwned (and the title) if it became markup or script.
HOSTILE_NAMES = [
    '<img src=x onerror="window.pwned=1;document.title=\'pwned\'">',
    '</script><script>window.pwned=2;document.title="pwned"</script>',
    '"><svg onload="window.pwned=3"></svg><b id="bold">',
    "' onmouseover='window.pwned=4' x='",
]
HOSTILE_AUTHOR = '</textarea></title><script>window.pwned=5</script><iframe src="javascript:window.top.pwned=6">'


class Server:
    """korvo-hill serve on 127.0.0.1, on the port it picks and reports."""

    def __init__(self, store, *options):
        self.proc = subprocess.Popen([HILL, "serve", store, "--listen", "127.0.0.1:0", "-j", "2",
                                      "--submissions-per-minute", "1000", "--requests-per-minute", "100000",
                                      *options],
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        ready, _, _ = select.select([self.proc.stdout], [], [], 30)
        line = self.proc.stdout.readline().decode() if ready else ""
        m = re.match(r"korvo-hill: serving on (http://127\.0\.0\.1:\d+/)$", line.strip())
        if not m:
            self.proc.kill()
            raise SystemExit("the server did not start: %r %r" % (line, self.proc.stderr.read().decode()))
        self.url = m.group(1)

    def ask(self, path, body=None):
        """(status, body) of a GET, or of a POST of `body` as the source."""
        request = urllib.request.Request(urllib.parse.urljoin(self.url, path), data=body,
                                         headers={"Content-Type": "text/plain"} if body is not None else {})
        try:
            with urllib.request.urlopen(request, timeout=60) as r:
                return r.status, r.read()
        except urllib.error.HTTPError as e:
            return e.code, e.read()

    def members(self, key):
        status, body = self.ask("/api/hill/" + key)
        return json.loads(body)["members"] if status == 200 else []

    def wait_member(self, key, name):
        for _ in range(600):
            if any(m["name"] == name for m in self.members(key)):
                return True
            time.sleep(0.2)
        return False

    def close(self):
        self.proc.send_signal(signal.SIGTERM)
        try:
            self.proc.communicate(timeout=60)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.communicate()


def source(name, author, body):
    return ";redcode-x\n;name %s\n;author %s\n%s" % (name, author, body)


def harmless(message):
    """The browser's own probe for /favicon.ico (the pages name no icon)."""
    return 'favicon.ico' in message


# What a page holds that could only come from a stranger's text turned into
# markup or script; the count of the page's own scripts is checked apart, and
# a data block (JSON in a script element) must still be whole JSON.
PROBE = '''JSON.stringify({
  pwned: window.pwned === undefined ? null : window.pwned,
  title: document.title,
  handlers: document.querySelectorAll('[onerror], [onload], [onmouseover]').length,
  foreign: document.querySelectorAll('img, iframe, #bold, body svg svg').length,
  scripts: Array.from(document.scripts).filter(s => !s.type || /javascript|module/.test(s.type)).length,
  data: Array.from(document.scripts).filter(s => s.type === 'application/json').map(s => {
    try { return JSON.parse(s.textContent); } catch (e) { return 'broken: ' + s.textContent.slice(0, 80); } }),
  text: document.body ? document.body.innerText : ''
})'''


class Case:
    def __init__(self, browser, server):
        self.b, self.server, self.failures = browser, server, []

    def check(self, ok, what):
        if not ok:
            self.failures.append(what)
        return ok

    def open(self, path):
        self.b.navigate('about:blank')
        self.b.navigate(urllib.parse.urljoin(self.server.url, path))

    def inert(self, what, shown, scripts=0, status=None):
        """The page now loaded shows `shown` as text, and nothing hostile ran.
        `status`: the page is a refusal with that HTTP status, which the
        browser notes in its log; that note is the only message allowed."""
        found = json.loads(self.b.evaluate(PROBE))
        self.check(found['pwned'] is None and found['title'] != 'pwned',
                   '%s: a hostile text ran as script: %r' % (what, found['pwned']))
        self.check(found['handlers'] == 0 and found['foreign'] == 0,
                   '%s: a hostile text became markup: %s' % (what, found))
        self.check(scripts is None or found['scripts'] == scripts,
                   '%s: %s scripts, not the page\'s %s' % (what, found['scripts'], scripts))
        for block in found['data']:
            self.check(not (isinstance(block, str) and block.startswith('broken: ')),
                       '%s: a data block is no longer JSON: %r' % (what, block))
            if isinstance(block, list) and shown:
                for name in (n for n in HOSTILE_NAMES if n in shown):
                    self.check(name in block, '%s: the data block lost %r' % (what, name))
        for text in shown:
            self.check(text in found['text'], '%s: does not show %r as text' % (what, text))
        refusal = 'Failed to load resource: the server responded with a status of %s ' % status
        messages = [m for m in self.b.console() if not harmless(m) and not (status and refusal in m)]
        self.check(not messages, '%s: console: %s' % (what, messages))
        del self.b.events[:]

    def links(self, what):
        """Every link of the page now loaded answers 200."""
        hrefs = self.b.evaluate('Array.from(document.querySelectorAll("a[href]"), a => a.href)')
        for href in sorted(set(hrefs)):
            if not href.startswith(self.server.url):
                self.check(False, '%s: a link leaves the server: %s' % (what, href))
                continue
            status, _ = self.server.ask(href)
            self.check(status == 200, '%s: the link %s answers %d' % (what, href, status))

    def submit_form(self, text=None, upload=None, token=None):
        """Fills the form as a person would and sends it; returns the page's
        id of the answer (accepted or refused)."""
        self.open('/hill/x/submit')
        if text is not None:
            self.b.evaluate('document.getElementById("source").value = %s; 0' % json.dumps(text))
        if token is not None:
            self.b.evaluate('document.getElementById("token").value = %s; 0' % json.dumps(token))
        if upload is not None:
            root = self.b.send('DOM.getDocument')['root']['nodeId']
            node = self.b.send('DOM.querySelector', nodeId=root, selector='#file')['nodeId']
            self.b.send('DOM.setFileInputFiles', files=[upload], nodeId=node)
            self.check(self.b.evaluate('document.getElementById("file").files.length') == 1, 'the file is chosen')
        self.b.evaluate('document.getElementById("send").click(); 0')
        self.b.wait('location.pathname === "/hill/x/submit" && document.readyState === "complete" && '
                    '(document.getElementById("accepted") || document.getElementById("refused")) !== null', 60)
        return self.b.evaluate('(document.getElementById("accepted") || document.getElementById("refused")).id')


def case_control(case):
    """The probe itself: markup like the hostile names does run here when it
    is not escaped, so the other cases' silence means something."""
    case.b.navigate('data:text/html,' + urllib.parse.quote('<title>t</title><body>' + HOSTILE_NAMES[0]))
    case.b.wait('window.pwned === 1', 10)
    found = json.loads(case.b.evaluate(PROBE))
    case.check(found['title'] == 'pwned' and found['foreign'] == 1, 'the unescaped control ran: %s' % found)
    del case.b.events[:]


def case_hostile_pages(case):
    s = case.server
    for i, name in enumerate(HOSTILE_NAMES):
        status, _ = s.ask("/api/hill/x", source(name, HOSTILE_AUTHOR, "mov 0, %d\n" % (i + 1)).encode())
        case.check(status == 202, 'a hostile name is taken: %d' % status)
    case.check(s.wait_member("x", HOSTILE_NAMES[-1]), 'the hostile ones are played')
    members = s.members("x")
    case.check(len(members) == len(HOSTILE_NAMES), 'every hostile one is a member')
    pages = [('/', [], 0), ('/hill/x', HOSTILE_NAMES + [HOSTILE_AUTHOR], 1), ('/hill/x/history', HOSTILE_NAMES, 0),
             ('/hill/x/submit', [], 0)]
    pages += [('/hill/x/warrior/%d' % m['id'], [m['name'], HOSTILE_AUTHOR], 0) for m in members]
    for path, shown, scripts in pages:
        case.open(path)
        case.inert(path, shown, scripts)
        case.links(path)
    # A replay of a pair of hostile names, made by korvo-view on request.
    case.open('/hill/x/warrior/%d' % members[0]['id'])
    replays = case.b.evaluate('Array.from(document.querySelectorAll("a.replay"), a => a.href)')
    if case.check(replays, 'the warrior page links its replays'):
        case.b.navigate(replays[0])
        case.b.wait('document.readyState === "complete"', 60)
        case.inert('a replay', [members[0]['name']], None)
    # The JSON answers, opened as pages: shown as text, never run.
    for path in ['/api/hill/x', '/api/hill/x/history', '/api/submission/%d' % members[0]['id']]:
        case.open(path)
        case.inert(path, [], 0)


def case_form(case):
    s = case.server
    # The text area.
    answer = case.submit_form(text=source("Typed In", "a person", "mov 0, 101\n"))
    case.check(answer == 'accepted', 'the typed-in source is accepted: %s' % answer)
    case.inert('the accepted page', ['Typed In is queued'], 0)
    token = case.b.evaluate('document.getElementById("token").textContent')
    case.check(re.fullmatch(r'[0-9a-f]{32,}', token or '') is not None, 'the accepted page gives a token: %r' % token)
    case.links('the accepted page')
    case.check(s.wait_member("x", "Typed In"), 'the typed-in warrior is in the status')
    case.open('/hill/x')
    case.inert('the ranking after the form', ['Typed In'], 1)
    # A file upload, with a hostile name of its own.
    upload = os.path.join(case.work, 'upload.red')
    uploaded = '<img src=x onerror="window.pwned=7"> uploaded'
    with open(upload, 'w') as f:
        f.write(source(uploaded, "a person", "mov 0, 102\n"))
    answer = case.submit_form(upload=upload)
    case.check(answer == 'accepted', 'the uploaded file is accepted: %s' % answer)
    case.inert('the accepted page of the upload', [uploaded + ' is queued'], 0)
    case.check(s.wait_member("x", uploaded), 'the uploaded warrior is in the status')
    # With the token, a new version from the browser replaces the member.
    answer = case.submit_form(text=source("Typed In", "a person", "mov 0, 103\n"), token=token)
    case.check(answer == 'accepted', 'a new version with the token is accepted: %s' % answer)
    for _ in range(600):
        states = [m for m in s.members("x") if m["name"] == "Typed In"]
        if states and states[0]["age"] == 0 and states[0]["id"] > 0 and len(states) == 1 and \
                json.loads(s.ask("/api/hill/x/history")[1])["events"][-1]["kind"] == "challenge" and \
                any(e["kind"] == "replaced" for e in json.loads(s.ask("/api/hill/x/history")[1])["events"]):
            break
        time.sleep(0.2)
    else:
        case.check(False, 'the new version replaces the old one')
    # Refusals come back as pages, their hostile words inert: a name taken
    # (the text names it) and a source that does not assemble (the
    # diagnostics quote its line).
    answer = case.submit_form(text=source(HOSTILE_NAMES[0], "someone else", "mov 0, 104\n"))
    case.check(answer == 'refused', 'a taken name is refused on a page: %s' % answer)
    case.inert('the refusal of a taken name', [HOSTILE_NAMES[0]], 0, 409)
    broken = source("Broken", "b", 'jmp <script>window.pwned=8</script>\n')
    answer = case.submit_form(text=broken)
    case.check(answer == 'refused', 'a source that does not assemble is refused on a page: %s' % answer)
    case.inert('the refusal of a broken source', ['<script>window.pwned=8</script>'], 0, 422)
    case.links('a refusal page')


def play_page(browser, work, store):
    """The browser page served beside the hills: it loads, checks its
    warriors in its worker and plays a battle, under its own policy."""
    server = Server(store, '--play', PLAY_PAGE)
    case = Case(browser, server)
    try:
        case.open('/play/')
        browser.wait('document.body.dataset.checked !== undefined', 60)
        browser.evaluate('delete document.body.dataset.fought; korvoPlay.fight(); 0')
        browser.wait('document.body.dataset.fought !== undefined', 120)
        results = browser.evaluate('korvoPlay.results()') or ''
        case.check('Results:' in results, 'the served page plays: %r' % results[:200])
        browser.wait('document.body.dataset.viewing !== undefined', 60)
        viewer = browser.evaluate('document.getElementById("viewer").contentDocument.scripts.length')
        case.check(viewer and viewer > 0, 'the replay loads in its frame: %r' % viewer)
        messages = [m for m in browser.console() if not harmless(m)]
        case.check(not messages, 'the served page: console: %s' % messages)
    finally:
        server.close()
    return case.failures


def screenshot(browser, work):
    """The ranking page of a hill of real warriors, served."""
    folder = os.path.join(SHARED, 'warriors', 'hill88')
    if os.path.isdir(folder):
        files = [os.path.join(folder, f) for f in sorted(os.listdir(folder)) if f.endswith('.red')][:12]
    else:
        examples = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(PLAY_TESTS))), 'examples')
        files = [os.path.join(examples, f) for f in ('copier.red', 'dwarf.red', 'imp.red', 'lookout.red')]
    store = os.path.join(work, 'shown.db')
    subprocess.run([HILL, 'create', store, 'h88', '--size', '20', '-r', '100', '--seed', '2027'], check=True,
                   capture_output=True, timeout=60)
    server = Server(store)
    try:
        accepted = 0
        for f in files:
            with open(f, 'rb') as w:
                status, body = server.ask('/api/hill/h88', w.read())
            accepted += status == 202
            if status != 202:
                print('not shown: %s (%d %s)' % (os.path.basename(f), status, body[:80]))

        def played():
            events = json.loads(server.ask('/api/hill/h88/history')[1])['events']
            return sum(e['kind'] == 'challenge' for e in events)
        for _ in range(1500):
            if played() >= accepted:
                break
            time.sleep(0.2)
        browser.send('Emulation.setDeviceMetricsOverride', width=1400, height=900, deviceScaleFactor=1, mobile=False)
        browser.navigate(server.url + 'hill/h88')
        browser.wait('document.readyState === "complete"', 30)
        # The whole page, however tall the hill makes it.
        height = min(4000, int(browser.evaluate('document.documentElement.scrollHeight')))
        browser.send('Emulation.setDeviceMetricsOverride', width=1400, height=height, deviceScaleFactor=1, mobile=False)
        os.makedirs(os.path.dirname(SCREENSHOT), exist_ok=True)
        browser.screenshot(SCREENSHOT)
    finally:
        server.close()


def main():
    program = shutil.which('chromium') or shutil.which('chromium-browser')
    if program is None:
        print('skipped: no chromium to load the pages in (Debian package chromium)')
        return 77
    work = tempfile.mkdtemp(prefix='korvo-hill-browser-')
    store = os.path.join(work, 'hills.db')
    subprocess.run([HILL, 'create', store, 'x', '--size', '0', '--seed', '3', *SMALL], check=True,
                   capture_output=True, timeout=60)
    server = Server(store)
    try:
        browser = Browser(program)
    except (BrowserError, OSError) as e:
        server.close()
        shutil.rmtree(work, ignore_errors=True)
        print('skipped: chromium could not start here: %s' % e)
        return 77
    failed = 0
    try:
        for run in (case_control, case_hostile_pages, case_form):
            case = Case(browser, server)
            case.work = work
            del browser.events[:]
            try:
                run(case)
            except (AssertionError, BrowserError) as e:
                case.failures.append('%s: %s' % (type(e).__name__, e))
                traceback.print_exc(limit=3)
            for f in case.failures:
                print('FAIL %s: %s' % (run.__name__, f))
            print('%s %s' % ('FAILED' if case.failures else 'ok', run.__name__))
            failed += 1 if case.failures else 0
        server.close()
        if PLAY_PAGE and os.path.exists(os.path.join(PLAY_PAGE, 'korvo.wasm')):
            del browser.events[:]
            try:
                problems = play_page(browser, work, store)
            except BrowserError as e:
                problems = ['BrowserError: %s' % e]
            for f in problems:
                print('FAIL play_page: %s' % f)
            print('%s play_page' % ('FAILED' if problems else 'ok'))
            failed += 1 if problems else 0
        else:
            print('skipped play_page: the browser page is not built (emcmake cmake -S tools/play -B build-wasm '
                  '&& cmake --build build-wasm)')
        screenshot(browser, work)
    finally:
        browser.close()
        server.close()
        shutil.rmtree(work, ignore_errors=True)
    print('%d failed' % failed if failed else 'all passed')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
