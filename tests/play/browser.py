"""Headless chromium driven over its debugging pipe, and a static server on
loopback for the page it loads. Only the standard library: the protocol's
messages are JSON, each ended by a NUL byte, on file descriptors 3 and 4."""

import functools
import http.server
import json
import os
import shutil
import subprocess
import tempfile
import threading
import time


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      '.wasm': 'application/wasm', '.js': 'text/javascript', '.red': 'text/plain'}

    def log_message(self, *args):
        pass


class Server:
    """Serves a folder on 127.0.0.1 at a port the system chooses."""

    def __init__(self, folder):
        handler = functools.partial(Handler, directory=folder)
        self.httpd = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
        self.url = 'http://127.0.0.1:%d/' % self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class BrowserError(Exception):
    pass


class Browser:
    def __init__(self, program, deadline=240):
        self.profile = tempfile.mkdtemp(prefix='korvo-play-')
        to_browser_r, to_browser_w = os.pipe()
        from_browser_r, from_browser_w = os.pipe()
        self.deadline = time.monotonic() + deadline

        def child_fds():
            # Moved out of the way first: either end may itself be 3 or 4.
            reading, writing = os.dup(to_browser_r), os.dup(from_browser_w)
            os.dup2(reading, 3)
            os.dup2(writing, 4)

        self.process = subprocess.Popen(
            [program, '--headless', '--no-sandbox', '--disable-gpu', '--no-first-run',
             '--disable-background-networking', '--disable-component-update', '--disable-sync',
             '--disable-extensions', '--remote-debugging-pipe', '--user-data-dir=' + self.profile,
             '--window-size=1600,1300', 'about:blank'],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=child_fds, pass_fds=(3, 4))
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.out = os.fdopen(to_browser_w, 'wb', buffering=0)
        self.inp = os.fdopen(from_browser_r, 'rb', buffering=0)
        self.buffer = b''
        self.next_id = 0
        self.events = []
        self.session = None
        targets = self.send('Target.getTargets')['targetInfos']
        page = next(t for t in targets if t['type'] == 'page')
        self.session = self.send('Target.attachToTarget', targetId=page['targetId'], flatten=True,
                                 session=False)['sessionId']
        for domain in ('Page', 'Runtime', 'Log'):
            self.send(domain + '.enable')

    def _read(self):
        while b'\0' not in self.buffer:
            if time.monotonic() > self.deadline:
                raise BrowserError('chromium took too long')
            chunk = self.inp.read(1 << 16)
            if not chunk:
                raise BrowserError('chromium closed its pipe')
            self.buffer += chunk
        raw, self.buffer = self.buffer.split(b'\0', 1)
        return json.loads(raw)

    def send(self, method, session=True, **params):
        self.next_id += 1
        message = {'id': self.next_id, 'method': method, 'params': params}
        if session and self.session:
            message['sessionId'] = self.session
        self.out.write(json.dumps(message).encode() + b'\0')
        while True:
            reply = self._read()
            if reply.get('id') == self.next_id:
                if 'error' in reply:
                    raise BrowserError('%s: %s' % (method, reply['error']))
                return reply.get('result', {})
            if 'method' in reply:
                self.events.append(reply)

    def evaluate(self, expression):
        """The value of a JavaScript expression (a promise is awaited)."""
        result = self.send('Runtime.evaluate', expression=expression, awaitPromise=True, returnByValue=True)
        if 'exceptionDetails' in result:
            raise BrowserError('%s: %s' % (expression[:80], json.dumps(result['exceptionDetails'])[:600]))
        return result['result'].get('value')

    def wait(self, expression, seconds=60):
        """Waits until the expression is true, polling in the page."""
        limit = time.monotonic() + seconds
        while time.monotonic() < limit:
            if self.evaluate(expression):
                return
            time.sleep(0.05)
        raise BrowserError('never became true: ' + expression)

    def navigate(self, url):
        self.send('Page.navigate', url=url)
        self.wait('document.readyState === "complete"')

    def console(self):
        """Console messages, exceptions and log entries so far, as text."""
        self.send('Runtime.evaluate', expression='0')  # collects the events sent meanwhile
        found = []
        for e in self.events:
            p = e.get('params', {})
            if e['method'] == 'Runtime.consoleAPICalled':
                found.append('console.%s: %s' % (p['type'], ' '.join(str(a.get('value', a.get('description')))
                                                                   for a in p['args'])))
            elif e['method'] == 'Runtime.exceptionThrown':
                found.append('exception: ' + json.dumps(p['exceptionDetails'])[:400])
            elif e['method'] == 'Log.entryAdded':
                found.append('log %s: %s %s' % (p['entry']['level'], p['entry']['text'], p['entry'].get('url', '')))
        return found

    def screenshot(self, path):
        import base64
        data = self.send('Page.captureScreenshot', format='png')['data']
        with open(path, 'wb') as f:
            f.write(base64.b64decode(data))

    def close(self):
        try:
            self.send('Browser.close', session=False)
        except (BrowserError, OSError):
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)
