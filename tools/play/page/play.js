// The play page: warriors in editors, korvo's diagnostics under each after a
// pause in typing, the settings as korvo's options, a battle in the worker,
// its results as korvo prints them and its recorded round in korvo-view's
// replay. Everything a person typed, opened or followed a link with is
// shown as text (textContent, value), never parsed as markup.
(function () {
  'use strict';

  var WARRIOR_LIMIT = 36;           // as many as korvo plays at once
  var SOURCE_LIMIT = 1048576;       // korvo refuses longer sources
  var NAME_LIMIT = 200;
  var PAUSE = 350;                  // milliseconds of no typing before a check

  var $ = function (id) { return document.getElementById(id); };
  var stateText = $('state');
  var list = $('warriors');
  var results = $('results');
  var commandText = $('command');
  var settingsError = $('settingsError');
  var fightButton = $('fight');
  var stopButton = $('stop');
  var viewer = $('viewer');

  // Settings: the field, its option word, and its default.
  var numbers = [
    ['rounds', '-r', '1'], ['coresize', '-s', '8000'], ['cycles', '-c', '80000'],
    ['processes', '-p', '8000'], ['length', '-l', '100'], ['distance', '-d', '']
  ];
  var flags = [['icws88', '-8', false], ['extended', '-x', false], ['fixed', '-f', true],
               ['koth', '-k', false], ['brief', '-b', false]];

  var warriors = [];  // { name, editor, gutter, diagnostics, card, marked }

  // ---- Editors --------------------------------------------------------

  function lineCount(text) {
    var n = 1;
    for (var i = text.indexOf('\n'); i >= 0; i = text.indexOf('\n', i + 1)) ++n;
    return n;
  }

  // The gutter's numbers, those of lines korvo names in an error or a
  // warning marked; rebuilt only when the count or the marks change.
  function drawGutter(w) {
    var count = lineCount(w.editor.value);
    var key = count + ':' + w.marked.join(',');
    if (key === w.gutterKey) return;
    w.gutterKey = key;
    var marks = {};
    w.marked.forEach(function (m) { marks[m.line] = m.kind; });
    var gutter = w.gutter;
    while (gutter.firstChild) gutter.removeChild(gutter.firstChild);
    var fragment = document.createDocumentFragment();
    for (var line = 1; line <= count; ++line) {
      var span = document.createElement('span');
      span.textContent = String(line);
      if (marks[line]) span.className = marks[line] === 'Error' ? 'error' : 'warning';
      fragment.appendChild(span);
      fragment.appendChild(document.createTextNode('\n'));
    }
    gutter.appendChild(fragment);
    gutter.scrollTop = w.editor.scrollTop;
  }

  function addWarrior(name, text) {
    if (warriors.length >= WARRIOR_LIMIT) {
      stateText.textContent = 'korvo plays at most ' + WARRIOR_LIMIT + ' warriors at once.';
      return null;
    }
    var card = document.createElement('div');
    card.className = 'warrior';
    var top = document.createElement('div');
    top.className = 'row';
    var nameInput = document.createElement('input');
    nameInput.type = 'text';
    nameInput.className = 'name';
    nameInput.maxLength = NAME_LIMIT;
    nameInput.setAttribute('aria-label', 'file name');
    nameInput.value = name;
    var remove = document.createElement('button');
    remove.type = 'button';
    remove.textContent = 'Remove';
    top.appendChild(nameInput);
    top.appendChild(remove);
    var body = document.createElement('div');
    body.className = 'editor';
    var gutter = document.createElement('pre');
    gutter.className = 'gutter';
    gutter.setAttribute('aria-hidden', 'true');
    var editor = document.createElement('textarea');
    editor.spellcheck = false;
    editor.wrap = 'off';
    editor.setAttribute('aria-label', 'warrior source');
    editor.value = text;
    body.appendChild(gutter);
    body.appendChild(editor);
    var diagnostics = document.createElement('pre');
    diagnostics.className = 'diagnostics';
    card.appendChild(top);
    card.appendChild(body);
    card.appendChild(diagnostics);
    list.appendChild(card);
    var w = { nameInput: nameInput, editor: editor, gutter: gutter, diagnostics: diagnostics, card: card,
              marked: [], gutterKey: '' };
    warriors.push(w);
    editor.addEventListener('input', function () { drawGutter(w); changed(); });
    editor.addEventListener('scroll', function () { gutter.scrollTop = editor.scrollTop; });
    nameInput.addEventListener('input', changed);
    remove.addEventListener('click', function () {
      warriors.splice(warriors.indexOf(w), 1);
      list.removeChild(card);
      changed();
    });
    drawGutter(w);
    return w;
  }

  // File names as korvo sees them: one folder, no path, each name once.
  function fileNames() {
    var seen = {};
    return warriors.map(function (w, i) {
      var name = w.nameInput.value.replace(/[\/\\\u0000-\u001f]/g, '_');
      if (name === '' || name === '.' || name === '..') name = 'warrior' + (i + 1) + '.red';
      var unique = name;
      for (var k = 2; Object.prototype.hasOwnProperty.call(seen, unique); ++k) unique = k + '-' + name;
      seen[unique] = true;
      return unique;
    });
  }

  // ---- Settings -------------------------------------------------------

  function optionWords() {
    var words = [];
    numbers.forEach(function (n) {
      var value = $(n[0]).value.trim();
      if (n[0] === 'distance' && value === '') return;
      words.push(n[1], value);
    });
    flags.forEach(function (f) { if ($(f[0]).checked) words.push(f[1]); });
    return words;
  }

  function watchRound() {
    var text = $('watch').value.trim();
    return /^[0-9]{1,9}$/.test(text) ? Number(text) : 0;
  }

  // What the same battle is on the command line (a shell word quoted when it must be).
  function shellWord(word) {
    return /^[A-Za-z0-9_.,:+=\/-]+$/.test(word) ? word : "'" + word.replace(/'/g, "'\\''") + "'";
  }

  // ---- The worker -----------------------------------------------------

  var worker = null, ready = false, serial = 0, checkTimer = 0, fighting = false;

  function startWorker() {
    ready = false;
    worker = new Worker('worker.js');
    worker.onmessage = function (event) { answered(event.data); };
    worker.onerror = function (event) {
      event.preventDefault();
      stateText.textContent = 'The engine stopped: ' + (event.message || 'unknown error');
    };
  }

  function request(kind, extra) {
    var names = fileNames();
    var message = {
      kind: kind, serial: ++serial, words: optionWords().concat(names),
      files: warriors.map(function (w, i) { return { name: names[i], text: w.editor.value }; })
    };
    for (var key in extra) message[key] = extra[key];
    worker.postMessage(message);
    return message;
  }

  function changed() {
    clearTimeout(checkTimer);
    checkTimer = setTimeout(check, PAUSE);
  }

  function check() {
    if (!ready || fighting) return;
    request('check', {});
  }

  function markLines(w, text) {
    var marked = [];
    var pattern = /^(Error|Warning) in line (\d+):/gm, m;
    while ((m = pattern.exec(text)) !== null) marked.push({ kind: m[1], line: Number(m[2]) });
    w.marked = marked;
    drawGutter(w);
  }

  function showChecks(checks) {
    // With the options refused every check says so alike: once, by the settings.
    var refused = checks.length > 0 && checks[0].status === 2 && checks.every(function (c) { return c.err === checks[0].err; });
    settingsError.textContent = refused ? checks[0].err : '';
    var good = checks.length > 0 && !refused;
    warriors.forEach(function (w, i) {
      var c = checks[i];
      var text = c === undefined || refused ? '' : c.err;
      w.diagnostics.textContent = text;
      w.diagnostics.classList.toggle('failed', c !== undefined && c.status !== 0 && !refused);
      markLines(w, text);
      if (c === undefined || c.status !== 0) good = false;
    });
    fightButton.disabled = !good || fighting;
    document.body.dataset.checked = String(serial);
  }

  var lastFight = null;
  function answered(reply) {
    if (reply.kind === 'ready') {
      ready = true;
      stateText.textContent = 'Ready.';
      check();
      return;
    }
    if (reply.serial !== serial) return;  // an answer to an older question
    if (reply.kind === 'checked') showChecks(reply.checks);
    else if (reply.kind === 'fought') fought(reply);
  }

  function fight() {
    if (!ready || fighting || warriors.length === 0) return;
    var round = watchRound();
    var rounds = Number($('rounds').value.trim());
    if (round < 1 || (/^[0-9]{1,9}$/.test($('rounds').value.trim()) && round > rounds)) {
      settingsError.textContent = 'The round to watch is a number from 1 to the rounds played.\n';
      return;
    }
    fighting = true;
    fightButton.disabled = true;
    stopButton.disabled = false;
    results.textContent = '';
    stateText.textContent = 'Fighting…';
    var seed = $('fixed').checked ? -1 : crypto.getRandomValues(new Uint32Array(1))[0] >>> 1;
    lastFight = request('fight', { round: round, seed: seed });
    commandText.textContent = 'korvo ' + lastFight.words.map(shellWord).join(' ');
  }

  function fought(reply) {
    fighting = false;
    stopButton.disabled = true;
    var run = reply.run;
    results.textContent = run.out + run.err;
    results.dataset.status = String(run.status);
    stateText.textContent = run.status === 0 ? 'Played in ' + Math.round(reply.milliseconds) + ' ms.' : 'korvo ended with status ' + run.status + '.';
    document.body.dataset.fought = String(reply.serial);
    document.body.dataset.milliseconds = String(reply.milliseconds);
    if (reply.header !== undefined) showRound(reply.header, reply.stream);
    else if (reply.record) results.textContent += reply.record.err;
    check();
  }

  function stop() {
    if (!fighting) return;
    worker.terminate();
    fighting = false;
    stopButton.disabled = true;
    stateText.textContent = 'Stopped. Loading the engine again…';
    startWorker();
  }

  // ---- The replay -----------------------------------------------------

  var pendingRound = null;
  function showRound(header, stream) {
    pendingRound = { header: header, stream: stream };
    viewer.src = 'viewer.html';
  }
  window.addEventListener('message', function (event) {
    if (event.origin !== location.origin || event.source !== viewer.contentWindow) return;
    if (event.data && event.data.viewerLoaded && pendingRound !== null) {
      viewer.contentWindow.postMessage(pendingRound, location.origin);
      pendingRound = null;
    } else if (event.data && event.data.viewerReady) {
      document.body.dataset.viewing = String(serial);
    }
  });

  // ---- Share links ----------------------------------------------------

  function toBase64Url(text) {
    var bytes = new TextEncoder().encode(text), raw = '';
    for (var i = 0; i < bytes.length; i += 0x8000) raw += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(raw).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }
  function fromBase64Url(text) {
    var raw = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
    var bytes = new Uint8Array(raw.length);
    for (var i = 0; i < raw.length; ++i) bytes[i] = raw.charCodeAt(i);
    return new TextDecoder('utf-8', { fatal: false }).decode(bytes);
  }

  function shareLink() {
    var state = { settings: {}, warriors: [] };
    numbers.forEach(function (n) { state.settings[n[0]] = $(n[0]).value; });
    state.settings.watch = $('watch').value;
    flags.forEach(function (f) { state.settings[f[0]] = $(f[0]).checked; });
    warriors.forEach(function (w) { state.warriors.push({ name: w.nameInput.value, text: w.editor.value }); });
    var url = location.href.replace(/#.*$/, '') + '#' + toBase64Url(JSON.stringify(state));
    $('link').value = url;
    history.replaceState(null, '', url);
    return url;
  }

  // A link's state is a stranger's: only known keys of the right types and
  // sizes are taken, each as text; anything else leaves the default.
  function restore(fragment) {
    var state;
    try {
      state = JSON.parse(fromBase64Url(fragment));
    } catch (e) {
      return false;
    }
    if (state === null || typeof state !== 'object') return false;
    var settings = state.settings !== null && typeof state.settings === 'object' ? state.settings : {};
    var own = function (key) { return Object.prototype.hasOwnProperty.call(settings, key); };
    numbers.concat([['watch']]).forEach(function (n) {
      if (own(n[0]) && typeof settings[n[0]] === 'string' && settings[n[0]].length <= 40) $(n[0]).value = settings[n[0]];
    });
    flags.forEach(function (f) {
      if (own(f[0]) && typeof settings[f[0]] === 'boolean') $(f[0]).checked = settings[f[0]];
    });
    if (Array.isArray(state.warriors)) {
      state.warriors.slice(0, WARRIOR_LIMIT).forEach(function (w) {
        if (w === null || typeof w !== 'object' || typeof w.text !== 'string' || w.text.length > SOURCE_LIMIT) return;
        var name = typeof w.name === 'string' ? w.name.slice(0, NAME_LIMIT) : '';
        addWarrior(name, w.text);
      });
    }
    return true;
  }

  // ---- Examples and files ---------------------------------------------

  function loadExamples() {
    fetch('examples/list.txt').then(function (r) { return r.ok ? r.text() : ''; }).then(function (text) {
      var select = $('example');
      text.split('\n').filter(function (n) { return n !== ''; }).forEach(function (name) {
        var option = document.createElement('option');
        option.value = name;
        option.textContent = name;
        select.appendChild(option);
      });
    });
  }
  $('example').addEventListener('change', function () {
    var select = this, name = select.value;
    select.value = '';
    if (name === '') return;
    fetch('examples/' + name).then(function (r) { return r.text(); }).then(function (text) {
      if (addWarrior(name.replace(/^.*\//, ''), text)) changed();
    });
  });
  $('open').addEventListener('change', function () {
    var input = this;
    Array.prototype.forEach.call(input.files, function (file) {
      if (file.size > SOURCE_LIMIT) {
        stateText.textContent = 'Not opened: ' + file.name + ' is longer than ' + SOURCE_LIMIT + ' bytes.';
        return;
      }
      file.text().then(function (text) { if (addWarrior(file.name, text)) changed(); });
    });
    input.value = '';
  });

  // ---- Wiring ---------------------------------------------------------

  $('add').addEventListener('click', function () {
    if (addWarrior('warrior' + (warriors.length + 1) + '.red', ';redcode-94\n;name \n;author \n\n')) changed();
  });
  fightButton.addEventListener('click', fight);
  stopButton.addEventListener('click', stop);
  $('share').addEventListener('click', shareLink);
  numbers.concat([['watch']]).forEach(function (n) { $(n[0]).addEventListener('input', changed); });
  flags.forEach(function (f) { $(f[0]).addEventListener('change', changed); });

  // For scripts that drive the page (the tests do).
  window.korvoPlay = {
    fight: fight, stop: stop, shareLink: shareLink, check: check,
    results: function () { return results.textContent; },
    viewer: function () { return viewer.contentWindow.korvoView; }
  };

  var restored = location.hash.length > 1 && restore(location.hash.slice(1));
  if (!restored || warriors.length === 0) {
    // Two of the examples to start from, in this order whatever arrives first.
    Promise.all(['dwarf.red', 'imp.red'].map(function (name) {
      return fetch('examples/' + name).then(function (r) { return r.ok ? r.text() : ''; });
    })).then(function (texts) {
      if (warriors.length !== 0) return;
      addWarrior('dwarf.red', texts[0]);
      addWarrior('imp.red', texts[1]);
      changed();
    });
  }
  loadExamples();
  startWorker();
})();
