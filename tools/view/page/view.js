// The replay: decodes the turn stream korvo-view wrote (the same way its C++
// replay does), keeps snapshots every so many cycles so any cycle is reached
// by replaying a few hundred at most, and draws the core on a canvas.
(function () {
  'use strict';

  var header = JSON.parse(document.getElementById('korvo-header').textContent);
  // The page's words come with the data; {1}, {2}, {3} take the numbers given.
  function say(key) {
    var args = arguments;
    return header.texts[key].replace(/\{(\d)\}/g, function (m, n) { return String(args[Number(n)]); });
  }
  var cs = header.coreSize;
  var warriorCount = header.warriors.length;

  // Turn head bits and cell mode-byte bits, as korvo-view writes them.
  var HEAD_WRITES = 0x07, HEAD_ADDED = 0x08, HEAD_LOST = 0x10, HEAD_JUMPED = 0x20;
  var CELL_FLAG_MARK = 0x40, CELL_FLAG_BYTE = 0x80;
  // A written cell fades to this share of its colour over FADE_CYCLES.
  var FADE_CYCLES = 2000, FADE_FLOOR = 0.35;

  function decodeBase64(text) {
    var raw = atob(text.replace(/\s+/g, ''));
    var bytes = new Uint8Array(raw.length);
    for (var i = 0; i < raw.length; ++i) bytes[i] = raw.charCodeAt(i);
    return bytes;
  }
  var data = decodeBase64(document.getElementById('korvo-data').textContent);

  function fail(message) { throw new Error('korvo-view: ' + message); }

  // Reading the stream: s.offset moves on.
  function readUnsigned(s) {
    var value = 0, scale = 1;
    for (;;) {
      if (s.offset >= data.length) fail('the recorded stream ends early');
      var byte = data[s.offset++];
      value += (byte & 0x7f) * scale;
      if ((byte & 0x80) === 0) return value;
      scale *= 128;
    }
  }
  function readSigned(s) {
    var u = readUnsigned(s);
    return u % 2 === 1 ? -(u + 1) / 2 : u / 2;
  }
  function reduce(v) { return ((v % cs) + cs) % cs; }
  function readCell(s, at) {
    if (s.offset + 2 > data.length) fail('the recorded stream ends early');
    s.op[at] = data[s.offset++];
    var modes = data[s.offset++];
    s.am[at] = modes & 7;
    s.bm[at] = (modes >> 3) & 7;
    s.fl[at] = modes & CELL_FLAG_MARK ? 1 : 0;
    if (modes & CELL_FLAG_BYTE) s.fl[at] = data[s.offset++];
    s.av[at] = reduce(readSigned(s));
    s.bv[at] = reduce(readSigned(s));
  }

  function newState() {
    var f = header.fill;
    var s = {
      op: new Uint8Array(cs).fill(f[0]), fl: new Uint8Array(cs).fill(f[1]),
      am: new Uint8Array(cs).fill(f[2]), bm: new Uint8Array(cs).fill(f[3]),
      av: new Int32Array(cs).fill(f[4]), bv: new Int32Array(cs).fill(f[5]),
      owner: new Int8Array(cs).fill(-1), written: new Int32Array(cs).fill(-1),
      processes: new Int32Array(warriorCount).fill(1), nextPc: new Int32Array(warriorCount),
      circle: [], current: 0, pending: warriorCount, cycle: 0, turn: 0, offset: 0
    };
    for (var i = 0; i < warriorCount; ++i) {
      var position = readUnsigned(s), start = readUnsigned(s), length = readUnsigned(s);
      for (var j = 0; j < length; ++j) {
        var at = (position + j) % cs;
        readCell(s, at);
        s.owner[at] = i;
        s.written[at] = 0;
      }
      s.nextPc[i] = start;
    }
    for (var k = 0; k < warriorCount; ++k) s.circle.push((header.first + k) % warriorCount);
    return s;
  }

  function copyState(s) {
    return {
      op: s.op.slice(), fl: s.fl.slice(), am: s.am.slice(), bm: s.bm.slice(),
      av: s.av.slice(), bv: s.bv.slice(), owner: s.owner.slice(), written: s.written.slice(),
      processes: s.processes.slice(), nextPc: s.nextPc.slice(), circle: s.circle.slice(),
      current: s.current, pending: s.pending, cycle: s.cycle, turn: s.turn, offset: s.offset
    };
  }

  // One cycle: every warrior alive at its start takes its turn. executed,
  // when given, receives the executed addresses.
  function advanceCycle(s, executed) {
    while (s.turn < header.turns) {
      var w = s.circle[s.current];
      var head = data[s.offset++];
      var pc = s.nextPc[w];
      if (head & HEAD_JUMPED) pc = reduce(pc + readSigned(s));
      if (executed) executed.push(pc);
      var cycle = s.cycle + 1;
      for (var k = head & HEAD_WRITES; k > 0; --k) {
        var at = reduce(pc + readSigned(s));
        readCell(s, at);
        s.owner[at] = w;
        s.written[at] = cycle;
      }
      s.nextPc[w] = pc + 1 === cs ? 0 : pc + 1;
      if (head & HEAD_ADDED) ++s.processes[w];
      if (head & HEAD_LOST) --s.processes[w];
      ++s.turn;
      if (s.processes[w] <= 0) {
        s.circle.splice(s.current, 1);
        if (s.current === s.circle.length) s.current = 0;
      } else {
        s.current = (s.current + 1) % s.circle.length;
      }
      if (--s.pending === 0) break;
    }
    ++s.cycle;
    s.pending = s.circle.length;
  }

  // The whole round once: snapshots, and every warrior's process count per cycle.
  var state = newState();
  var cellBytes = 22 * cs;
  // About two hundred snapshots, and no more than 128 MB of them.
  var keyframeEvery = Math.max(50, Math.ceil(header.cycles / 200),
                               Math.ceil(header.cycles * cellBytes / 128e6));
  var keyframes = [copyState(state)];
  var history = [];
  for (var w = 0; w < warriorCount; ++w) {
    history.push(new Int32Array(header.cycles + 1));
    history[w][0] = 1;
  }
  while (state.cycle < header.cycles) {
    advanceCycle(state, null);
    for (var h = 0; h < warriorCount; ++h) history[h][state.cycle] = state.processes[h];
    if (state.cycle % keyframeEvery === 0) keyframes.push(copyState(state));
  }
  if (state.turn !== header.turns || state.offset !== data.length) fail('the recorded stream does not match its round');
  state = copyState(keyframes[0]);
  var executing = [];

  function seek(cycle) {
    cycle = Math.max(0, Math.min(header.cycles, Math.round(cycle)));
    if (cycle === state.cycle) return;
    if (cycle < state.cycle || cycle > state.cycle + keyframeEvery) {
      var k = cycle === 0 ? 0 : Math.floor((cycle - 1) / keyframeEvery);
      state = copyState(keyframes[Math.min(k, keyframes.length - 1)]);
    }
    executing = [];
    while (state.cycle < cycle) {
      var last = state.cycle + 1 === cycle;
      if (last) executing = [];
      advanceCycle(state, last ? executing : null);
    }
  }

  // Colours.
  function rgb(hex) { return [parseInt(hex.substr(1, 2), 16), parseInt(hex.substr(3, 2), 16), parseInt(hex.substr(5, 2), 16)]; }
  var fillRgb = rgb(header.fillColour), executingRgb = rgb(header.executingColour);
  var colours = header.warriors.map(function (x) { return rgb(x.colour); });

  // The grid: about 5 columns for every 4 rows, cells as big as fit 820 pixels.
  var columns = Math.max(1, Math.ceil(Math.sqrt(cs * 1.25)));
  var rows = Math.ceil(cs / columns);
  var cellPixels = Math.max(1, Math.floor(820 / columns));
  var canvas = document.getElementById('core');
  canvas.width = columns * cellPixels;
  canvas.height = rows * cellPixels;
  var context = canvas.getContext('2d');
  var grid = document.createElement('canvas');
  grid.width = columns;
  grid.height = rows;
  var gridContext = grid.getContext('2d');
  var image = gridContext.createImageData(columns, rows);

  function paintCell(i, colour) {
    var p = 4 * i;
    image.data[p] = colour[0]; image.data[p + 1] = colour[1]; image.data[p + 2] = colour[2]; image.data[p + 3] = 255;
  }

  function drawCore() {
    var pixels = image.data, now = state.cycle;
    for (var i = 0; i < cs; ++i) {
      var owner = state.owner[i], p = 4 * i;
      if (owner < 0) {
        pixels[p] = fillRgb[0]; pixels[p + 1] = fillRgb[1]; pixels[p + 2] = fillRgb[2];
      } else {
        var c = colours[owner];
        var share = Math.max(FADE_FLOOR, 1 - (now - state.written[i]) / FADE_CYCLES);
        pixels[p] = fillRgb[0] + (c[0] - fillRgb[0]) * share;
        pixels[p + 1] = fillRgb[1] + (c[1] - fillRgb[1]) * share;
        pixels[p + 2] = fillRgb[2] + (c[2] - fillRgb[2]) * share;
      }
      pixels[p + 3] = 255;
    }
    for (var j = cs; j < columns * rows; ++j) paintCell(j, [0, 0, 0]);
    for (var e = 0; e < executing.length; ++e) paintCell(executing[e], executingRgb);
    gridContext.putImageData(image, 0, 0);
    context.imageSmoothingEnabled = false;
    context.drawImage(grid, 0, 0, canvas.width, canvas.height);
  }

  // Instruction text, column for column as korvo lists a cell.
  function pad(text, width, left) {
    text = String(text);
    while (text.length < width) text = left ? text + ' ' : ' ' + text;
    return text;
  }
  function shown(v) { return v > Math.floor(cs / 2) ? v - cs : v; }
  function modeChar(m) { return m < header.modeChars.length ? header.modeChars[m] : '?'; }
  function instructionText(i) {
    if (header.codeHidden) return header.codeHidden;
    var code = state.op[i], names = header.opcodes;
    var name = names[Math.min(code >> 3, names.length - 1)];
    var modifier = header.icws88 ? '  ' : header.modifiers[code & 7];
    return pad(name, 3) + (header.icws88 ? ' ' : '.') + pad(modifier, 2, true) + ' ' +
      modeChar(state.am[i]) + pad(shown(state.av[i]), 6) + ', ' +
      modeChar(state.bm[i]) + pad(shown(state.bv[i]), 6) + ' ' + pad(state.fl[i] !== 0 ? 'T' : '', 4);
  }
  function address(i) { var t = String(i); while (t.length < 5) t = '0' + t; return t; }

  // The warriors' panel.
  var panel = document.getElementById('warriors');
  var cards = header.warriors.map(function (x, i) {
    var card = document.createElement('div');
    card.className = 'warrior';
    var title = document.createElement('div');
    title.className = 'title';
    var swatch = document.createElement('span');
    swatch.className = 'swatch';
    swatch.style.background = x.colour;
    var name = document.createElement('span');
    name.textContent = x.name;
    title.appendChild(swatch);
    title.appendChild(name);
    var author = document.createElement('div');
    author.className = 'author';
    author.textContent = say('by', x.author);
    var now = document.createElement('div');
    now.className = 'now';
    var fate = document.createElement('div');
    fate.className = 'fate';
    fate.textContent = x.death >= 0 ? say('diedIn', x.death) : say('aliveAtEnd');
    var chart = document.createElement('canvas');
    chart.width = 300;
    chart.height = 40;
    card.appendChild(title);
    card.appendChild(author);
    card.appendChild(now);
    card.appendChild(fate);
    card.appendChild(chart);
    panel.appendChild(card);
    return { card: card, now: now, chart: chart, plot: plotHistory(i, chart.width, chart.height) };
  });

  // The process count over the round, the highest count of each column drawn.
  function plotHistory(w, width, height) {
    var plot = document.createElement('canvas');
    plot.width = width;
    plot.height = height;
    var g = plot.getContext('2d');
    var counts = history[w], most = 1;
    for (var c = 0; c < counts.length; ++c) if (counts[c] > most) most = counts[c];
    g.fillStyle = '#0b0d11';
    g.fillRect(0, 0, width, height);
    g.fillStyle = header.warriors[w].colour;
    var total = header.cycles + 1;
    for (var x = 0; x < width; ++x) {
      var from = Math.floor(x * total / width), to = Math.max(from + 1, Math.floor((x + 1) * total / width));
      var high = 0;
      for (var k = from; k < to && k < total; ++k) if (counts[k] > high) high = counts[k];
      var bar = Math.round(high / most * (height - 2));
      if (high > 0 && bar < 1) bar = 1;
      g.fillRect(x, height - bar, 1, bar);
    }
    var label = say('most', most);
    g.font = '10px sans-serif';
    g.fillStyle = 'rgba(11, 13, 17, 0.75)';
    g.fillRect(0, 0, g.measureText(label).width + 6, 13);
    g.fillStyle = '#c4cbd6';
    g.fillText(label, 3, 10);
    return plot;
  }

  function drawWarriors() {
    for (var i = 0; i < cards.length; ++i) {
      var card = cards[i], count = state.processes[i];
      card.now.textContent = count > 1 ? say('processes', count) : count === 1 ? say('oneProcess') : say('dead');
      card.card.classList.toggle('dead', count <= 0);
      var g = card.chart.getContext('2d');
      g.drawImage(card.plot, 0, 0);
      var x = Math.round(state.cycle / Math.max(1, header.cycles) * (card.chart.width - 1));
      g.fillStyle = '#ffffff';
      g.fillRect(x, 0, 1, card.chart.height);
    }
  }

  // Controls.
  var scrubber = document.getElementById('scrubber');
  var cycleText = document.getElementById('cycle');
  var playButton = document.getElementById('play');
  var speed = document.getElementById('speed');
  var speedText = document.getElementById('speedtext');
  var cellText = document.getElementById('cell');
  scrubber.max = String(header.cycles);
  document.title = say('title');
  document.getElementById('title').textContent = say('title');
  document.getElementById('outcome').textContent = header.outcome + say('outcomeNote', header.round, header.rounds, cs);
  canvas.setAttribute('aria-label', say('coreLabel'));
  playButton.title = say('playTitle');
  document.getElementById('back').title = say('backTitle');
  document.getElementById('step').title = say('stepTitle');
  scrubber.setAttribute('aria-label', say('scrubberLabel'));
  document.getElementById('speedlabel').textContent = say('speed');
  document.getElementById('keys').textContent = say('keys');
  cellText.textContent = say('cellHint');
  playButton.textContent = say('play');

  var hovered = -1;
  function describeCell() {
    if (hovered < 0) return;
    var owner = state.owner[hovered];
    var name = owner < 0 ? '' : header.warriors[owner].name;
    var who = owner < 0 ? say('untouched') : state.written[hovered] === 0 ? say('loaded', name)
      : say('writtenIn', name, state.written[hovered]);
    cellText.textContent = address(hovered) + '   ' + instructionText(hovered) + '   ' + who;
  }

  function draw() {
    drawCore();
    drawWarriors();
    scrubber.value = String(state.cycle);
    cycleText.textContent = say('cycleOf', state.cycle, header.cycles);
    describeCell();
  }

  function cyclesPerSecond() { return Math.round(Math.pow(10, Number(speed.value) / 25)); }
  function showSpeed() { speedText.textContent = say('perSecond', cyclesPerSecond()); }

  var playing = false, lastTime = 0, owed = 0;
  function setPlaying(on) {
    playing = on && state.cycle < header.cycles;
    playButton.textContent = say(playing ? 'pause' : 'play');
    if (playing) {
      lastTime = 0;
      owed = 0;
      requestAnimationFrame(frame);
    }
  }
  function frame(time) {
    if (!playing) return;
    if (lastTime !== 0) owed += Math.min(0.25, (time - lastTime) / 1000) * cyclesPerSecond();
    lastTime = time;
    var whole = Math.floor(owed);
    if (whole > 0) {
      owed -= whole;
      seek(state.cycle + whole);
      draw();
    }
    if (state.cycle >= header.cycles) setPlaying(false);
    else requestAnimationFrame(frame);
  }

  function goTo(cycle) {
    seek(cycle);
    draw();
  }

  // Buttons give the focus back at once, so Space never also presses the one last clicked.
  function button(id, action) {
    var b = document.getElementById(id);
    b.addEventListener('click', function () { action(); b.blur(); });
  }
  button('play', function () { setPlaying(!playing); });
  button('step', function () { setPlaying(false); goTo(state.cycle + 1); });
  button('back', function () { setPlaying(false); goTo(state.cycle - 1); });
  scrubber.addEventListener('input', function () { goTo(Number(scrubber.value)); });
  speed.addEventListener('input', showSpeed);
  document.addEventListener('keydown', function (event) {
    if (event.target === speed || event.target === scrubber) {
      if (event.key !== ' ') return;
    }
    var jump = event.shiftKey ? 100 : 1;
    if (event.key === ' ') setPlaying(!playing);
    else if (event.key === 'ArrowRight') { setPlaying(false); goTo(state.cycle + jump); }
    else if (event.key === 'ArrowLeft') { setPlaying(false); goTo(state.cycle - jump); }
    else if (event.key === 'Home') { setPlaying(false); goTo(0); }
    else if (event.key === 'End') { setPlaying(false); goTo(header.cycles); }
    else return;
    event.preventDefault();
  });

  function cellAt(event) {
    var box = canvas.getBoundingClientRect();
    var x = Math.floor((event.clientX - box.left) * canvas.width / box.width / cellPixels);
    var y = Math.floor((event.clientY - box.top) * canvas.height / box.height / cellPixels);
    var i = y * columns + x;
    return x >= 0 && x < columns && y >= 0 && i < cs ? i : -1;
  }
  canvas.addEventListener('mousemove', function (event) {
    hovered = cellAt(event);
    if (hovered < 0) cellText.textContent = '';
    else describeCell();
  });
  canvas.addEventListener('mouseleave', function () { hovered = -1; });

  // For scripts that drive the page (the tests do): seek, and read back what
  // the canvas shows and what a cell holds.
  window.korvoView = {
    cycles: header.cycles,
    seek: function (cycle) { setPlaying(false); goTo(cycle); return state.cycle; },
    cycle: function () { return state.cycle; },
    pixel: function (i) {
      var x = (i % columns) * cellPixels + (cellPixels >> 1), y = Math.floor(i / columns) * cellPixels + (cellPixels >> 1);
      var d = context.getImageData(x, y, 1, 1).data;
      return [d[0], d[1], d[2]];
    },
    owner: function (i) { return state.owner[i]; },
    text: function (i) { return instructionText(i); },
    executing: function () { return executing.slice(); }
  };

  showSpeed();
  var wanted = /cycle=(\d+)/.exec(location.hash);
  if (wanted) {
    goTo(Number(wanted[1]));
  } else {
    draw();
    setPlaying(true);
  }
})();
