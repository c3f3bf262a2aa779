// hill/keep/keep.cpp - the sub-commands: reading their arguments, opening
// the store, and what each prints or writes.
#include "hill/keep/keep.h"

#include <netdb.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "hill/config.h"
#include "hill/files.h"
#include "hill/keep/pages.h"
#include "hill/keep/serve.h"
#include "hill/keep/store.h"
#include "hill/reports.h"
#include "hill/text.h"
#include "messages/messages.h"

namespace korvo::hill::keep {

namespace {

namespace text = msg::keep;

// Returns the status it is given, so a caller can print the reason and leave in one statement. The
// message goes through printable first because it may quote file names, keys or options taken from
// outside.
int refuse(int status, const std::string& message) {
  std::fputs(msg::hill::errorLead, stderr);
  std::fputs(printable(message).c_str(), stderr);
  std::fputs("\n", stderr);
  return status;
}

// When error is set, reading stopped at that word and the other fields hold only what came before
// it, so runCommand checks error before it passes the struct to a command.
struct Args {
  std::vector<std::string> operands;
  std::map<std::string, std::string> values;  // long options with a value
  std::set<std::string> flags;
  std::vector<std::string> rest;  // run options, for create
  // Stays 0 unless -j is given. create never sets it, because there -j goes into rest with the
  // other run options.
  int threads = 0;
  std::string error;
};

// `valued` and `flagged` are the long options this sub-command takes; with
// runOptions, anything else starting with "-" goes to korvo's option reader.
Args readArgs(int argc, char** argv, std::set<std::string> valued, std::set<std::string> flagged,
              bool runOptions) {
  Args a;
  // argv[1] must exist. The name is used in messages and to decide whether -j is allowed.
  const std::string command = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string word = argv[i];
    // The sub-command's own options are tested first, so create's --seed is kept here and not
    // handed on as a run option.
    if (valued.count(word) != 0) {
      if (i + 1 >= argc) {
        a.error = format(msg::hill::missingValue, word.c_str());
        return a;
      }
      // The next word is the value whatever it looks like, even with a leading dash. An option
      // given twice keeps its last value.
      a.values[word] = argv[++i];
    } else if (flagged.count(word) != 0) {
      a.flags.insert(word);
    } else if (word == "-j" && !runOptions && valued.count("-j") == 0 && flagged.count("-j") == 0 &&
               (command == "submit" || command == "resume" || command == "serve")) {
      char* end = nullptr;
      // Without a following word n becomes -1 and end stays null; the test below looks for the
      // missing word first, so neither argv[i + 1] nor end is dereferenced then. "4x" fails
      // because end stops at the x.
      const long n = i + 1 < argc ? std::strtol(argv[i + 1], &end, 10) : -1;
      if (i + 1 >= argc || *argv[i + 1] == '\0' || *end != '\0' || n < 0 || n > 1024) {
        a.error = text::badThreads;
        return a;
      }
      a.threads = static_cast<int>(n);
      ++i;
    } else if (runOptions && word.size() > 1 && word[0] == '-') {
      a.rest.push_back(word);
      // A run option's value follows it as its own word unless it is a flag;
      // korvo's reader sorts that out, so pass the next word along too when it
      // is not an option of ours.
      if (i + 1 < argc && argv[i + 1][0] != '-' && valued.count(argv[i + 1]) == 0) {
        // A word made up only of the letters 8, f and x takes no value: in "-8f STORE KEY" the
        // store stays an operand, while "-r 200" sends both words on. Without this test the word
        // after a flag would vanish from the operands.
        bool flagOnly = true;
        for (std::size_t k = 1; k < word.size(); ++k) flagOnly = flagOnly && std::strchr("8fx", word[k]) != nullptr;
        if (!flagOnly) a.rest.push_back(argv[++i]);
      }
    } else if (word.size() > 1 && word[0] == '-') {
      a.error = format(text::unknownOption, word.c_str(), command.c_str());
      return a;
    } else {
      // A lone "-" also lands here, since the option branches ask for more than one character.
      a.operands.push_back(word);
    }
  }
  return a;
}

// Accepts 1 to 32 characters. Only create checks this; the other commands simply look the key up
// and report when no such hill exists.
bool validKey(const std::string& key) {
  if (key.empty() || key.size() > 32) return false;
  // The cast matters: isalnum is undefined for negative values, which a plain char above 0x7f can
  // have.
  for (char c : key)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-')) return false;
  return true;
}

// Tenths of a per cent, rounded half up.
std::string percent(int64_t part, int64_t whole) { return fixedPoint(hundredths(part * 10, whole), 1); }

// A size of 0 means the hill has no limit, so it is shown as a word and not as a number.
std::string sizeText(const HillInfo& h) { return h.size == 0 ? std::string("unlimited") : std::to_string(h.size); }

std::string settingsLine(const HillInfo& h, long long members) {
  const Settings& s = h.settings;
  // The c_str() of the temporary from sizeText is valid here because the temporary lives until the
  // whole call has finished.
  return format(text::statusHead, h.key.c_str(), members, sizeText(h).c_str(), s.ROUNDS, s.CORESIZE, s.MAXCYCLES,
                s.MAXPROCESSES, s.MAXLENGTH, s.MINDISTANCE, s.icws88 ? ", ICWS'88" : "",
                s.extendedDialect ? ", extended" : "");
}

std::string statusTable(const HillInfo& h, const std::vector<Ranked>& shownAsGiven) {
  // Strangers name their warriors: the terminal shows what they wrote, never obeys it.
  std::vector<Ranked> table = shownAsGiven;
  // Names are made printable before they are measured; widths taken from the raw text might not
  // fit what is printed.
  for (Ranked& r : table) {
    r.warrior.name = printable(r.warrior.name);
    r.warrior.author = printable(r.warrior.author);
  }
  // The starting widths are the lengths of the headings "name" and "author", so the columns hold
  // their headings even when the table is empty.
  std::size_t nameWidth = 4, authorWidth = 6;
  for (const Ranked& r : table) {
    nameWidth = std::max(nameWidth, characters(r.warrior.name));
    authorWidth = std::max(authorWidth, characters(r.warrior.author));
  }
  std::string out = settingsLine(h, static_cast<long long>(table.size()));
  out += format(text::statusHeading) + padded("name", nameWidth) + "  " + padded("author", authorWidth) +
         text::statusTail;
  for (const Ranked& r : table) {
    out += format(text::statusRow, r.rank, percent(r.wins, r.rounds).c_str(), percent(r.losses, r.rounds).c_str(),
                  percent(r.ties, r.rounds).c_str());
    out += padded(r.warrior.name, nameWidth) + "  " + padded(r.warrior.author, authorWidth);
    out += format(text::statusScore, fixedPoint(r.score, 2).c_str(), r.warrior.age,
                  intervalText(r.interval).c_str());
  }
  return out;
}

// ordered_json keeps members in the order they were added. The output is indented by two blanks,
// and valid text beyond ASCII is written as it is, not as escapes.
std::string dumped(const nlohmann::ordered_json& j) {
  // Names need not be UTF-8; a stray byte becomes U+FFFD rather than a failure.
  return j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// Unlike the terminal table, this gives wins, losses and ties as counts beside the rounds, not as
// percentages, and names go through csvField instead of printable.
std::string statusCsv(const std::vector<Ranked>& table) {
  std::string out = text::csvHeader;
  for (const Ranked& r : table)
    out += std::to_string(r.rank) + "," + fixedPoint(r.score, 2) + "," + std::to_string(r.wins) + "," +
           std::to_string(r.losses) + "," + std::to_string(r.ties) + "," + std::to_string(r.rounds) + "," +
           csvField(r.warrior.name) + "," + csvField(r.warrior.author) + "," + std::to_string(r.warrior.age) + "," +
           fixedPoint(r.interval.low, 2) + "," + fixedPoint(r.interval.high, 2) + "\n";
  return out;
}

// Only `create` makes a store: a misspelt path given to submit, remove or
// resume must not leave an empty store behind.
std::unique_ptr<Store> openStore(const std::string& path, bool writing, int threads, int& status, bool create = false) {
  // On failure the reason has been printed, status is 2 and the result is null. On success status
  // is left alone, so callers test the pointer and not the status.
  std::string error;
  std::unique_ptr<Store> store = Store::open(path, writing, error, create);
  if (!store) {
    status = refuse(2, error);
    return nullptr;
  }
  // Challenges a killed process left queued are played before anything else.
  if (writing && !store->playQueue(threads, error)) {
    // A store whose queue cannot be played is not handed out, so a writing command never goes on
    // with old challenges in an unknown state.
    status = refuse(2, error);
    return nullptr;
  }
  return store;
}

// Sets status only when the hill is missing. submit depends on this: finding the hill of a later
// file must not wipe out the failure of an earlier one.
std::optional<HillInfo> findHill(Store& store, const std::string& key, int& status) {
  std::optional<HillInfo> h = store.hill(key);
  if (!h) status = refuse(2, format(text::noSuchHill, key.c_str()));
  return h;
}

// The key of a ";redcode-KEY" line, or "".
std::string hillLine(const std::string& source) {
  // The first line that starts with the prefix decides, even when its key turns out empty; later
  // lines are not looked at.
  for (const std::string& line : lines(source))
    if (line.rfind(";redcode-", 0) == 0) {
      // 9 is the length of ";redcode-". For ";redcode-94 quiet" stop moves from 9 to 11 and
      // substr(9, 2) gives "94".
      std::size_t stop = 9;
      while (stop < line.size() && !std::isspace(static_cast<unsigned char>(line[stop]))) ++stop;
      return line.substr(9, stop - 9);
    }
  return "";
}

// Every argument is checked before the store is opened, so a refused option or setting does not
// leave a new store behind.
int create(const Args& a, char* program) {
  if (a.operands.size() != 2) return refuse(2, format(text::needs, "create", "STORE KEY"));
  const std::string& key = a.operands[1];
  if (!validKey(key)) return refuse(2, format(text::badKey, key.c_str()));
  HillInfo info;
  info.key = key;
  if (auto it = a.values.find("--size"); it != a.values.end()) {
    char* end = nullptr;
    // Accepts 0 to 1000, where 0 means unlimited. A number too large for long is clamped by strtol
    // and so still falls outside the range.
    const long n = std::strtol(it->second.c_str(), &end, 10);
    if (it->second.empty() || *end != '\0' || n < 0 || n > 1000) return refuse(2, text::badSize);
    info.size = static_cast<int32_t>(n);
  }
  info.open = a.flags.count("--public") != 0;
  // Rebuilds a command line for korvo's own reader: the program name in front, as that reader
  // expects of an argv, then the run options.
  std::vector<std::string> words = {program};
  words.insert(words.end(), a.rest.begin(), a.rest.end());
  // readArgs took --seed out as one of create's own options, so it is put back here for korvo's
  // reader to check and convert.
  if (auto it = a.values.find("--seed"); it != a.values.end()) {
    words.push_back("--seed");
    words.push_back(it->second);
  }
  // The pointers lead into the strings of words, so words must not grow or change from here until
  // parsing is done.
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  const Parsed parsed = parseCommandLine(static_cast<int>(argv.size()), argv.data());
  if (!parsed.error.empty()) return refuse(2, parsed.error);
  // create's own operands were taken out earlier, so an operand found here is a word korvo's
  // reader could not attach to a run option.
  if (!parsed.config.operands.empty())
    return refuse(2, format(text::strayOperand, "create", parsed.config.operands[0].c_str()));
  info.settings = parsed.config.settings;
  // A hill plays 100 rounds a pair unless told otherwise, not korvo's one.
  bool roundsGiven = false;
  // The settings alone cannot tell a default of one round from an explicit "-r 1", so the words
  // are searched for an r among single-dash letters. Grouped letters such as "-fr" count as well.
  for (const std::string& w : a.rest)
    roundsGiven = roundsGiven || (w.size() > 1 && w[0] == '-' && w[1] != '-' && w.find('r') != std::string::npos);
  if (!roundsGiven) info.settings.ROUNDS = 100;
  // Checked after the rounds are filled in, so the settings tested are the ones stored.
  if (Error e = checkSettings(info.settings)) return refuse(e.status, oneLine(e.text));
  // A seed is stored only when neither the series nor the position is fixed. Without --seed it
  // comes from the clock, masked to 31 bits so that it fits int32_t and is not negative.
  if (info.settings.fixedSeries == 0 && info.settings.fixedPosition == 0)
    info.seed = parsed.config.seed ? *parsed.config.seed : static_cast<int32_t>(std::time(nullptr) & 0x7fffffff);
  // This is the one call that passes create as true.
  int status = 0;
  std::unique_ptr<Store> store = openStore(a.operands[0], true, 0, status, true);
  if (!store) return status;
  std::string error;
  if (!store->createHill(info, error)) return refuse(2, error);
  std::printf(text::created, a.operands[0].c_str(), key.c_str(), info.size, info.size == 0 ? text::infinite : "");
  return 0;
}

// Works in two stages: each file is first put in the queue, then the queue is played and the
// placings are printed. A refused file does not stop the others; the exit status is that of the
// last refusal, or 0.
int submit(const Args& a) {
  if (a.operands.size() < 2) return refuse(2, format(text::needs, "submit", "STORE and at least one warrior"));
  int status = 0;
  // Challenges left from earlier runs are played inside this call, before the new files are
  // queued, and print no placing.
  std::unique_ptr<Store> store = openStore(a.operands[0], true, a.threads, status);
  if (!store) return status;
  const auto named = a.values.find("--hill");
  const auto token = a.values.find("--token");
  // Keeps what the placing line needs, because playQueue reports a challenge by the warrior's id
  // alone.
  struct Queued {
    std::string hill, name;
    int64_t warrior;
  };
  std::vector<Queued> queued;
  for (std::size_t i = 1; i < a.operands.size(); ++i) {
    const std::string& file = a.operands[i];
    struct stat st {};
    // The size is checked before reading, so an oversized file is not loaded. st_size tells the
    // length only for regular files; when stat fails, readWhole below reports the file as
    // unreadable.
    if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) > SOURCE_LIMIT) {
      status = refuse(2, format(text::tooLarge, file.c_str(), static_cast<unsigned long>(SOURCE_LIMIT)));
      continue;
    }
    std::string source;
    if (!readWhole(file, source)) {
      status = refuse(2, format(text::unreadable, file.c_str()));
      continue;
    }
    // --hill applies to every file of the call and overrides the file's own line.
    const std::string key = named != a.values.end() ? named->second : hillLine(source);
    if (key.empty()) {
      status = refuse(2, format(text::noHillLine, file.c_str()));
      continue;
    }
    std::optional<HillInfo> h = findHill(*store, key, status);
    if (!h) continue;
    const Submitted s = store->submit(*h, source, file, token != a.values.end() ? token->second : "");
    // Diagnostics are shown for accepted warriors too, not only for refused ones.
    std::fputs(s.diagnostics.c_str(), stderr);
    if (!s.accepted) {
      // The assembler's status is used only when assembly failed and left diagnostics to explain
      // it; other refusals give 2.
      status = refuse(s.refusal == Refusal::notAssembled && !s.diagnostics.empty() ? STATUS_ASSEMBLY : 2, s.error);
      continue;
    }
    std::printf(text::accepted, printable(file).c_str(), printable(s.name).c_str(), printable(key).c_str(), s.token.c_str());
    // Flushed so that the token is out before the queue is played, even when stdout is a pipe and
    // therefore buffered.
    std::fflush(stdout);
    queued.push_back({key, s.name, s.warrior});
  }
  // The warriors stay queued. The next command that opens the store for writing, resume for
  // example, plays them.
  if (a.flags.count("--queue-only") != 0) return status;
  // Each line as its challenge is committed: the rank then, not after the
  // rest of the queue has moved the table.
  const auto placed = [&](int64_t warrior) {
    // An id that this call did not queue matches no entry and prints nothing.
    for (const Queued& q : queued) {
      if (q.warrior != warrior) continue;
      // The ranking is read afresh for each challenge, since each one may have changed it. If the
      // hill is no longer found, the table is empty and the warrior is reported as pushed off.
      const std::optional<HillInfo> h = store->hill(q.hill);
      const std::vector<Ranked> table = h ? store->ranking(*h) : std::vector<Ranked>{};
      bool found = false;
      for (const Ranked& r : table)
        if (r.warrior.id == q.warrior) {
          std::printf(text::placed, printable(q.hill).c_str(), printable(q.name).c_str(), static_cast<long long>(r.rank),
                      static_cast<long long>(table.size()));
          found = true;
        }
      if (!found) std::printf(text::pushedOff, printable(q.hill).c_str(), printable(q.name).c_str());
      std::fflush(stdout);
    }
  };
  std::string error;
  // A failure while playing returns 2 and replaces any status gathered from single files.
  if (!store->playQueue(a.threads, error, nullptr, placed)) return refuse(2, error);
  return status;
}

int status(const Args& a) {
  if (a.operands.size() != 2) return refuse(2, format(text::needs, "status", "STORE KEY"));
  int status = 0;
  // Opened for reading, so waiting challenges are not played and the table is shown as it stands.
  std::unique_ptr<Store> store = openStore(a.operands[0], false, 0, status);
  if (!store) return status;
  std::optional<HillInfo> h = findHill(*store, a.operands[1], status);
  if (!h) return status;
  const std::vector<Ranked> table = store->ranking(*h);
  // Asking for both formats at once is refused in runCommand, so the order of these tests does not
  // matter.
  if (a.flags.count("--json") != 0)
    std::fputs(dumped(statusJson(*h, table)).c_str(), stdout);
  else if (a.flags.count("--csv") != 0)
    std::fputs(statusCsv(table).c_str(), stdout);
  else
    std::fputs(statusTable(*h, table).c_str(), stdout);
  return 0;
}

int list(const Args& a) {
  if (a.operands.size() != 1) return refuse(2, format(text::needs, "list", "STORE"));
  int status = 0;
  std::unique_ptr<Store> store = openStore(a.operands[0], false, 0, status);
  if (!store) return status;
  for (const HillInfo& h : store->hills()) {
    const std::vector<WarriorRow> all = store->warriors(h);
    long long members = 0, waiting = 0;
    // Warriors in a state other than "member" or "queued" are counted in neither figure.
    for (const WarriorRow& w : all) {
      members += w.state == "member" ? 1 : 0;
      waiting += w.state == "queued" ? 1 : 0;
    }
    std::printf(text::listRow, h.key.c_str(), members, sizeText(h).c_str(), waiting, h.settings.ROUNDS,
                h.open ? ", public" : "");
  }
  return 0;
}

int remove(const Args& a) {
  if (a.operands.size() != 3) return refuse(2, format(text::needs, "remove", "STORE KEY NAME"));
  int status = 0;
  // Opening for writing plays the waiting challenges first, so the removal acts on the hill as
  // they leave it.
  std::unique_ptr<Store> store = openStore(a.operands[0], true, 0, status);
  if (!store) return status;
  std::optional<HillInfo> h = findHill(*store, a.operands[1], status);
  if (!h) return status;
  const auto note = a.values.find("--note");
  std::string error;
  // Without --note the recorded note is "operator".
  if (!store->remove(*h, a.operands[2], note != a.values.end() ? note->second : "operator", error))
    return refuse(2, error);
  std::printf(text::removed, h->key.c_str(), a.operands[2].c_str());
  return 0;
}

int pages(const Args& a) {
  if (a.operands.size() != 3) return refuse(2, format(text::needs, "pages", "STORE KEY FOLDER"));
  int status = 0;
  std::unique_ptr<Store> store = openStore(a.operands[0], false, 0, status);
  if (!store) return status;
  std::optional<HillInfo> h = findHill(*store, a.operands[1], status);
  if (!h) return status;
  const std::filesystem::path folder = a.operands[2];
  // The result is ignored on purpose of the flow here: an existing folder is fine, and if the
  // folder could not be made, for instance because its parent is missing, the first write below
  // fails and reports it.
  std::error_code ignored;
  std::filesystem::create_directory(folder, ignored);
  // One ranking feeds the index and the warrior pages, so ranks agree between them.
  const std::vector<Ranked> table = store->ranking(*h);
  std::vector<std::pair<std::string, std::string>> files = {
      {"index.html", hillHtml(asHill(*store, *h, table))}, {"history.html", historyPage(*h, store->history(*h))}};
  // Pages are named by submission number, never by a warrior's name.
  for (const Ranked& r : table)
    files.push_back({"warrior-" + std::to_string(r.warrior.seq) + ".html", warriorPage(*store, *h, r, table)});
  // All pages are built before the first is written. A failed write stops the loop and leaves the
  // pages already written; pages from an earlier run, for warriors no longer ranked, are not
  // deleted.
  for (const auto& [name, content] : files) {
    int error = 0;
    if (!writeWhole((folder / name).string(), content, &error))
      return refuse(2, format(msg::hill::unwritable, (folder / name).string().c_str(), std::strerror(error)));
  }
  return 0;
}

int resume(const Args& a) {
  if (a.operands.size() != 1) return refuse(2, format(text::needs, "resume", "STORE"));
  int status = 0;
  // Opening the store for writing plays the queue, and that is all resume has to do.
  std::unique_ptr<Store> store = openStore(a.operands[0], true, a.threads, status);
  return store ? 0 : status;
}

// An absent option counts as success and leaves out untouched, so the caller puts the default in
// out beforehand.
bool number(const Args& a, const char* name, long long low, long long high, long long& out, std::string& error) {
  const auto it = a.values.find(name);
  if (it == a.values.end()) return true;
  char* end = nullptr;
  // On overflow strtoll returns the largest or smallest value, which the range test then refuses.
  const long long n = std::strtoll(it->second.c_str(), &end, 10);
  if (it->second.empty() || *end != '\0' || n < low || n > high) {
    error = format(text::badNumber, name, low, high);
    return false;
  }
  out = n;
  return true;
}

// ADDR:PORT, or [IPV6]:PORT as in a URL; the brackets are not part of the address.
bool listenAddress(const std::string& value, std::string& host, int& port, std::string& error) {
  std::string address;
  // Position of the colon before the port; npos when there is none.
  std::size_t colon = std::string::npos;
  if (!value.empty() && value[0] == '[') {
    const std::size_t close = value.find(']');
    if (close == std::string::npos || (close + 1 < value.size() && value[close + 1] != ':')) {
      error = text::listenBrackets;
      return false;
    }
    // For "[::1]:8080" close is 4, the address becomes "::1" and the port's colon is at 5.
    address = value.substr(1, close - 1);
    addrinfo hints{};
    hints.ai_family = AF_INET6;
    // Only numeric addresses are parsed, so this check never asks a name server.
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* found = nullptr;
    if (address.empty() || ::getaddrinfo(address.c_str(), nullptr, &hints, &found) != 0) {
      error = format(text::notIpv6, address.c_str());
      return false;
    }
    ::freeaddrinfo(found);
    // For "[::1]" alone colon stays npos, and the missing port is refused below.
    if (close + 1 < value.size()) colon = close + 1;
  } else {
    // The last colon separates the port. For "::1:8080" that leaves "::1", whose own colons lead
    // to the message about brackets.
    colon = value.rfind(':');
    if (colon != std::string::npos) address = value.substr(0, colon);
    // An IPv6 address without brackets: where it ends and the port starts is a guess.
    if (address.find_first_of(":[]") != std::string::npos) {
      error = text::listenBrackets;
      return false;
    }
  }
  const char* digits = colon != std::string::npos ? value.c_str() + colon + 1 : "";
  char* end = nullptr;
  const long n = std::strtol(digits, &end, 10);
  // The first character must be a digit because strtol would also take blanks or a sign. Ports 0
  // to 65535 pass.
  if (address.empty() || *digits < '0' || *digits > '9' || *end != '\0' || n > 65535) {
    error = text::badListen;
    return false;
  }
  // host and port are written only once everything has been checked, so a refused value leaves the
  // defaults alone.
  host = address;
  port = static_cast<int>(n);
  return true;
}

int serveCommand(const Args& a) {
  if (a.operands.size() != 1) return refuse(2, format(text::needs, "serve", "STORE"));
  ServeOptions o;
  o.store = a.operands[0];
  o.threads = a.threads;
  if (auto it = a.values.find("--listen"); it != a.values.end()) {
    std::string error;
    if (!listenAddress(it->second, o.host, o.port, error)) return refuse(2, error);
  }
  if (auto it = a.values.find("--play"); it != a.values.end()) {
    if (it->second.empty()) return refuse(2, format(text::needs, "--play", "the play page's folder"));
    o.playFolder = it->second;
  }
  if (auto it = a.values.find("--trusted-proxy"); it != a.values.end()) {
    std::size_t at = 0;
    // Empty items are dropped: "a,,b" gives a and b. After the last item at is one past the size,
    // which ends the loop.
    while (at <= it->second.size()) {
      std::size_t comma = it->second.find(',', at);
      if (comma == std::string::npos) comma = it->second.size();
      if (comma > at) o.trustedProxies.push_back(it->second.substr(at, comma - at));
      at = comma + 1;
    }
  }
  // The options' own defaults are the starting values for number. The store limit is held in bytes
  // but given in units of 2^20 bytes, hence the shifts here and below.
  long long queue = o.queueLimit, mib = o.storeLimit >> 20, rate = o.submissionsPerMinute;
  long long requests = std::max(o.requestsPerMinute, o.submissionsPerMinute * 2), seconds = o.requestSeconds;
  long long replays = o.replaysPerMinute;
  std::string error;
  // The tests run in order and stop at the first bad value, so error describes that one.
  if (!number(a, "--queue-limit", 0, 1000000, queue, error) || !number(a, "--store-limit", 1, 1 << 20, mib, error) ||
      !number(a, "--submissions-per-minute", 1, 1000000, rate, error) ||
      !number(a, "--requests-per-minute", 1, 1000000, requests, error) ||
      !number(a, "--request-timeout", 1, 3600, seconds, error) ||
      !number(a, "--replays-per-minute", 1, 1000000, replays, error))
    return refuse(2, error);
  o.queueLimit = queue;
  o.storeLimit = mib << 20;
  // The casts to int lose nothing, as number has held these values to at most 1000000.
  o.submissionsPerMinute = static_cast<int>(rate);
  // Every page a submitter looks at counts too: at least two requests per submission.
  if (a.values.count("--requests-per-minute") == 0) requests = std::max<long long>(requests, rate * 2);
  // An explicit --requests-per-minute stands even when it is below twice the submissions. Without
  // it, 500 submissions give at least 1000 requests.
  o.requestsPerMinute = static_cast<int>(requests);
  o.requestSeconds = static_cast<int>(seconds);
  o.replaysPerMinute = static_cast<int>(replays);
#ifdef KORVO_HILL_SERVE
  return serve(o);
#else
  // The arguments have been checked by now, so a bad one is reported before the lack of the server
  // is.
  return refuse(2, text::noServeLibrary);
#endif
}

}  // namespace

// argv[1] must be present and be one of the known sub-commands: a name that matches no test ends
// up in resume.
int runCommand(int argc, char** argv) {
  const std::string command = argv[1];
  if (command == "create") {
    const Args a = readArgs(argc, argv, {"--size", "--seed"}, {"--public"}, true);
    return a.error.empty() ? create(a, argv[0]) : refuse(2, a.error);
  }
  if (command == "submit") {
    const Args a = readArgs(argc, argv, {"--hill", "--token"}, {"--queue-only"}, false);
    return a.error.empty() ? submit(a) : refuse(2, a.error);
  }
  if (command == "status") {
    const Args a = readArgs(argc, argv, {}, {"--json", "--csv"}, false);
    // flags is a set, so --json given twice still counts once and passes.
    if (a.flags.size() > 1) return refuse(2, format(text::needs, "status", "one of --json and --csv"));
    return a.error.empty() ? status(a) : refuse(2, a.error);
  }
  if (command == "serve") {
    const Args a = readArgs(argc, argv,
                            {"--listen", "--trusted-proxy", "--queue-limit", "--store-limit", "--submissions-per-minute",
                             "--requests-per-minute", "--request-timeout", "--replays-per-minute", "--play"},
                            {}, false);
    return a.error.empty() ? serveCommand(a) : refuse(2, a.error);
  }
  const Args a = readArgs(argc, argv, command == "remove" ? std::set<std::string>{"--note"} : std::set<std::string>{},
                          {}, false);
  if (!a.error.empty()) return refuse(2, a.error);
  if (command == "list") return list(a);
  if (command == "remove") return remove(a);
  if (command == "pages") return pages(a);
  return resume(a);
}

}  // namespace korvo::hill::keep
