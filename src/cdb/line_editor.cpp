// cdb/line_editor.cpp - typing commands at a terminal: line editing, and a
// history that outlives the session. Anything but a terminal on both ends,
// and a build without libedit, reads lines exactly as they come.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cdb/debugger.h"
#include "messages/messages.h"

#ifdef KORVO_HAVE_LIBEDIT
#include <histedit.h>
#include <unistd.h>
#endif

namespace korvo::cdb {

#ifdef KORVO_HAVE_LIBEDIT
namespace {

constexpr int HISTORY_SIZE = 1000;

struct Editor {
  EditLine* line = nullptr;
  History* history = nullptr;
  std::string historyPath;  // empty without a home: the history lasts the session
  std::string prompt;
  bool tried = false;

  ~Editor() {
    // Gives the terminal back its settings, also on the way out through exit.
    if (line != nullptr) el_end(line);
    if (history != nullptr) history_end(history);
  }
};
Editor editor;

char* currentPrompt(EditLine*) { return editor.prompt.data(); }

bool startEditor() {
  editor.tried = true;
  HistEvent event;
  editor.history = history_init();
  if (editor.history == nullptr) return false;
  history(editor.history, &event, H_SETSIZE, HISTORY_SIZE);
  history(editor.history, &event, H_SETUNIQUE, 1);
  editor.line = el_init(msg::driver::programName, stdin, stdout, stderr);
  if (editor.line == nullptr) return false;
  el_set(editor.line, EL_EDITOR, "emacs");
  el_set(editor.line, EL_SIGNAL, 1);  // the terminal is restored when a signal ends korvo
  el_set(editor.line, EL_PROMPT, currentPrompt);
  el_set(editor.line, EL_HIST, history, editor.history);
  el_source(editor.line, nullptr);  // the user's own key bindings, if any
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') {
    editor.historyPath = std::string(home) + "/" + msg::cdb::historyFile;
    history(editor.history, &event, H_LOAD, editor.historyPath.c_str());  // none yet: fine
  }
  return true;
}

bool atTerminal() {
  return cdbState.input == nullptr && cdbState.output == nullptr && isatty(STDIN_FILENO) == 1 &&
         isatty(STDOUT_FILENO) == 1;
}

}  // namespace

bool lineEditorActive() {
  if (!atTerminal()) return false;
  if (!editor.tried) startEditor();
  return editor.line != nullptr && editor.history != nullptr;
}

bool editLine(const char* prompt, std::string& line) {
  editor.prompt = prompt;
  int count = 0;
  const char* typed = el_gets(editor.line, &count);
  if (typed == nullptr || count <= 0) return false;
  line = typed;
  // The pager's answers are no commands worth recalling; blank lines repeat
  // the last command anyway.
  const bool blank = line.find_first_not_of(" \t\r\n") == std::string::npos;
  if (!blank && std::strcmp(prompt, msg::cdb::pagePrompt) != 0) {
    HistEvent event;
    history(editor.history, &event, H_ENTER, typed);
    // Saved at once: a session often ends by quit, by Ctrl-C or by the end of the battle.
    if (!editor.historyPath.empty()) history(editor.history, &event, H_SAVE, editor.historyPath.c_str());
  }
  return true;
}

#else

bool lineEditorActive() { return false; }
bool editLine(const char*, std::string&) { return false; }

#endif

}  // namespace korvo::cdb
