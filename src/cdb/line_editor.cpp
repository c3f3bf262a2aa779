// cdb/line_editor.cpp - typing commands at a terminal: line editing, and a
// history that outlives the session, through libedit, loaded on first use.
// Anything but a terminal on both ends, a build without libedit and a system
// where it cannot be loaded read lines exactly as they come.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cdb/debugger.h"
#include "cdb/interrupt.h"
#include "messages/messages.h"

#ifdef KORVO_HAVE_LIBEDIT
#include <dlfcn.h>
#include <errno.h>
#include <histedit.h>
#include <unistd.h>
#endif

namespace korvo::cdb {

#ifdef KORVO_HAVE_LIBEDIT
namespace {

constexpr int HISTORY_SIZE = 1000;

// The library's entries, looked up once it is loaded.
struct EditLibrary {
  void* handle = nullptr;
  EditLine* (*init)(const char*, std::FILE*, std::FILE*, std::FILE*) = nullptr;
  void (*end)(EditLine*) = nullptr;
  int (*set)(EditLine*, int, ...) = nullptr;
  const char* (*gets)(EditLine*, int*) = nullptr;
  int (*source)(EditLine*, const char*) = nullptr;
  History* (*historyInit)() = nullptr;
  void (*historyEnd)(History*) = nullptr;
  int (*history)(History*, HistEvent*, int, ...) = nullptr;
};

template <typename Entry>
bool lookUp(void* handle, const char* name, Entry& entry) {
  entry = reinterpret_cast<Entry>(dlsym(handle, name));
  return entry != nullptr;
}

bool loadLibrary(EditLibrary& lib) {
  lib.handle = dlopen(KORVO_LIBEDIT_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (lib.handle == nullptr) return false;
  return lookUp(lib.handle, "el_init", lib.init) && lookUp(lib.handle, "el_end", lib.end) &&
         lookUp(lib.handle, "el_set", lib.set) && lookUp(lib.handle, "el_gets", lib.gets) &&
         lookUp(lib.handle, "el_source", lib.source) && lookUp(lib.handle, "history_init", lib.historyInit) &&
         lookUp(lib.handle, "history_end", lib.historyEnd) && lookUp(lib.handle, "history", lib.history);
}

struct Editor {
  EditLibrary lib;
  EditLine* line = nullptr;
  History* history = nullptr;
  std::string historyPath;  // empty without a home: the history lasts the session
  std::string prompt;
  bool tried = false;
  bool broken = false;  // Ctrl-C ended the last read

  ~Editor() {
    // Gives the terminal back its settings, also on the way out through exit.
    if (line != nullptr) lib.end(line);
    if (history != nullptr) lib.historyEnd(history);
  }
};
Editor editor;

char* currentPrompt(EditLine*) { return editor.prompt.data(); }

// The editor's keys are read here, so that Ctrl-C at the prompt is never
// missed (see readTyped). A byte is a key: korvo runs in the C locale.
int readKey(EditLine*, wchar_t* key) {
  unsigned char byte = 0;
  const ssize_t n = readTyped(reinterpret_cast<char*>(&byte), 1);
  if (n == TYPING_BROKEN) {
    editor.broken = true;
    errno = EINTR;
    return -1;
  }
  if (n == 1) *key = static_cast<wchar_t>(byte);
  return n == 1 ? 1 : n == 0 ? 0 : -1;
}

// Without the library, or when it will not start, lines are read plainly.
bool startEditor() {
  editor.tried = true;
  EditLibrary& lib = editor.lib;
  if (!loadLibrary(lib)) return false;
  HistEvent event;
  editor.history = lib.historyInit();
  if (editor.history == nullptr) return false;
  lib.history(editor.history, &event, H_SETSIZE, HISTORY_SIZE);
  lib.history(editor.history, &event, H_SETUNIQUE, 1);
  editor.line = lib.init(msg::driver::programName, stdin, stdout, stderr);
  if (editor.line == nullptr) return false;
  lib.set(editor.line, EL_EDITOR, "emacs");
  lib.set(editor.line, EL_SIGNAL, 1);  // the terminal is restored when a signal ends korvo
  lib.set(editor.line, EL_PROMPT, currentPrompt);
  lib.set(editor.line, EL_GETCFN, readKey);
  lib.set(editor.line, EL_HIST, lib.history, editor.history);
  lib.source(editor.line, nullptr);  // the user's own key bindings, if any
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') {
    editor.historyPath = std::string(home) + "/" + msg::cdb::historyFile;
    lib.history(editor.history, &event, H_LOAD, editor.historyPath.c_str());  // none yet: fine
  }
  return true;
}

bool atTerminal(const CdbState& cdbState) {
  return cdbState.input == nullptr && cdbState.output == nullptr && isatty(STDIN_FILENO) == 1 &&
         isatty(STDOUT_FILENO) == 1;
}

}  // namespace

bool Debugger::lineEditorActive() {
  if (!atTerminal(cdbState)) return false;
  if (!editor.tried) startEditor();
  return editor.line != nullptr && editor.history != nullptr;
}

EditResult editLine(const char* prompt, std::string& line) {
  editor.prompt = prompt;
  editor.broken = false;
  int count = 0;
  const char* typed = editor.lib.gets(editor.line, &count);
  if (editor.broken) return LINE_BROKEN;
  if (typed == nullptr || count <= 0) return LINE_END;
  line = typed;
  // The pager's answers are no commands worth recalling; blank lines repeat
  // the last command anyway.
  const bool blank = line.find_first_not_of(" \t\r\n") == std::string::npos;
  if (!blank && std::strcmp(prompt, msg::cdb::pagePrompt) != 0) {
    HistEvent event;
    editor.lib.history(editor.history, &event, H_ENTER, typed);
    // Saved at once: a session often ends by quit, by Ctrl-C or by the end of the battle.
    if (!editor.historyPath.empty()) editor.lib.history(editor.history, &event, H_SAVE, editor.historyPath.c_str());
  }
  return LINE_TYPED;
}

#else

bool Debugger::lineEditorActive() { return false; }
EditResult editLine(const char*, std::string&) { return LINE_END; }

#endif

}  // namespace korvo::cdb
