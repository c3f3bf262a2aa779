// The engine's thread: korvo compiled to WebAssembly, called with the words
// of a korvo command line and the warriors' sources as files. A battle that
// takes too long is stopped by ending this worker; the page starts another.
'use strict';
importScripts('korvo.js');

var korvo = null;
var waiting = [];

createKorvo({
  // korvo's streams go to files (see exports.cpp); nothing reaches the console.
  print: function () {},
  printErr: function () {}
}).then(function (module) {
  korvo = module;
  korvo.FS.mkdir('/out');
  korvo.FS.mkdir('/w');
  korvo.FS.chdir('/w');
  postMessage({ kind: 'ready' });
  waiting.forEach(handle);
  waiting = [];
});

function readText(path) {
  try {
    return korvo.FS.readFile(path, { encoding: 'utf8' });
  } catch (e) {
    return '';
  }
}

// Every call starts from an empty folder holding only this request's files.
function layFiles(files) {
  korvo.FS.readdir('/w').forEach(function (name) {
    if (name !== '.' && name !== '..') korvo.FS.unlink('/w/' + name);
  });
  files.forEach(function (file) { korvo.FS.writeFile('/w/' + file.name, file.text); });
}

function call(name, words, extra) {
  var pointers = words.map(function (word) {
    var size = korvo.lengthBytesUTF8(word) + 1;
    var at = korvo._malloc(size);
    korvo.stringToUTF8(word, at, size);
    return at;
  });
  var argv = korvo._malloc(4 * (pointers.length + 1));
  pointers.forEach(function (at, i) { korvo.HEAP32[(argv >> 2) + i] = at; });
  korvo.HEAP32[(argv >> 2) + pointers.length] = 0;
  var status = korvo['_korvo_play_' + name].apply(null, [pointers.length, argv].concat(extra));
  korvo._free(argv);
  pointers.forEach(function (at) { korvo._free(at); });
  return { status: status, out: readText('/out/stdout'), err: readText('/out/stderr') };
}

function handle(request) {
  layFiles(request.files);
  var words = ['korvo'].concat(request.words);
  if (request.kind === 'check') {
    var checks = [];
    for (var i = 0; i < request.files.length; ++i) checks.push(call('check', words, [i]));
    postMessage({ kind: 'checked', serial: request.serial, checks: checks });
  } else if (request.kind === 'fight') {
    var started = performance.now();
    var run = call('run', words, [request.seed]);
    var played = performance.now() - started;
    var reply = { kind: 'fought', serial: request.serial, run: run, milliseconds: played };
    if (run.status === 0) {
      var record = call('record', words, [request.round, request.seed]);
      reply.record = record;
      if (record.status === 0) {
        reply.header = readText('/out/header.json');
        reply.stream = readText('/out/stream.b64');
      }
    }
    postMessage(reply);
  }
}

onmessage = function (event) {
  if (korvo === null) waiting.push(event.data);
  else handle(event.data);
};
