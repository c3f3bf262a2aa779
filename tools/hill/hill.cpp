// hill/hill.cpp - korvo-hill's run: options, warriors, the pool of matches,
// and the reports; or the merge of partials into the reports.
#include "hill/hill.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <new>
#include <system_error>
#include <thread>

#include "common/output_file.h"
#include "hill/config.h"
#include "hill/files.h"
#ifdef KORVO_HILL_KEEP
#include "hill/keep/keep.h"
#endif
#include "hill/merge.h"
#include "hill/progress.h"
#include "hill/reports.h"
#include "hill/runner.h"
#include "hill/text.h"
#include "korvo/korvo.h"
#include "messages/messages.h"
#include "messages/progress.h"

namespace korvo::hill {

namespace {

namespace text = msg::hill;

// Plays the scheduled pairs of warriors, or joins partial results, and writes the reports. run
// checks the command line and the output paths, then calls playHill or mergeHill, and both end in
// writeOutputs. playHill assembles the files into hill.entrants and field.warriors, which share
// one index, and has runPairs fill hill.outcomes. This flag links the signal handlers to the rest:
// a handler sets it, the matches and the pool are given it to stop by, and the exit status is
// taken from it. runHill wraps the run and turns lost output or exhausted memory into a status.
std::atomic<bool> interrupted{false};

// Leaves the stopping to the flag, as very little may be done inside a signal handler.
extern "C" void onInterrupt(int) {
  interrupted.store(true);
  // A second Ctrl-C ends the process at once.
  std::signal(SIGINT, SIG_DFL);
}

// While the files are put in place a Ctrl-C, the first or any other, waits
// for them: each is then the whole new file or the old one, and the table
// is printed.
extern "C" void onInterruptWhileWriting(int) { interrupted.store(true); }

// Null until setWriteHook is called. writeOutputs calls it after each report it was asked for, and
// the count goes up even when that write failed.
void (*writeHook)(int filesWritten) = nullptr;

// Hands back the status it was given, so that a caller can report and end in one return statement.
int refuse(int status, const std::string& message) {
  std::fputs(text::errorLead, stderr);
  std::fputs(printable(message).c_str(), stderr);
  std::fputs("\n", stderr);
  return status;
}

std::string unwritable(const std::string& path, int error) {
  return format(text::unwritable, path.c_str(), std::strerror(error));
}

// The path points into the Config, which must outlive this.
struct Output {
  const std::string* path;
  std::string (*make)(const Hill&);
};

int writeOutputs(const Config& config, const Hill& hill) {
  struct sigaction deferred {}, before {};
  deferred.sa_handler = onInterruptWhileWriting;
  sigemptyset(&deferred.sa_mask);
  // SA_RESTART lets a system call cut short by Ctrl-C carry on where it can, instead of failing
  // with EINTR and costing a report.
  deferred.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &deferred, &before);
  // SIGINT ignored on entry stays ignored, as may happen with a merge started in the background.
  // playHill has set its own handler before it gets here.
  const bool ignored = before.sa_handler == SIG_IGN;
  if (ignored) ::sigaction(SIGINT, &before, nullptr);
  const Output outputs[] = {
      {&config.csv, rankingCsv}, {&config.pairsCsv, pairsCsv}, {&config.json, hillJson}, {&config.html, hillHtml}};
  int status = 0;
  int written = 0;
  for (const Output& o : outputs) {
    if (o.path->empty()) continue;
    int error = 0;
    // A failed write does not end the loop: the other reports and the table still come out, and
    // status stays 2 even if the later writes succeed.
    if (!writeWhole(*o.path, o.make(hill), &error)) status = refuse(2, unwritable(*o.path, error));
    if (writeHook != nullptr) writeHook(++written);
  }
  std::fputs(rankingTable(hill).c_str(), stdout);
  // Flushed before the earlier handling of SIGINT returns, so that a Ctrl-C cannot end the process
  // with the table still in the buffer.
  std::fflush(stdout);
  if (!ignored) ::sigaction(SIGINT, &before, nullptr);
  return status;
}

// The *.red files directly in the folder, in name order; false when it cannot be read.
bool setFiles(const std::string& folder, std::vector<std::string>& files) {
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  if (error) return false;
  std::vector<std::string> names;
  for (const auto& entry : it) {
    const std::string name = entry.path().filename().string();
    std::error_code ignored;
    // The size test leaves out a file named just ".red". A link to a regular file counts as one.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".red") == 0 && entry.is_regular_file(ignored))
      names.push_back(name);
  }
  // A folder is listed in no promised order. Sorting gives the entrants the same order each time,
  // which shards of one schedule need to agree on the pairs.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) files.push_back((std::filesystem::path(folder) / name).string());
  return true;
}

struct Field {
  std::vector<Warrior> warriors;  // parallel to hill.entrants
};

// Assembles every file once; prints korvo's diagnostics. Returns 0, or the
// status to end with.
int assembleAll(const Config& config, const std::vector<std::string>& files, int& ranked, Hill& hill, Field& field) {
  // On entry ranked counts the operands, which lead the list; on return it counts those that
  // assembled. With 3 operands and one skipped it goes from 3 to 2, and bench files never add to
  // it.
  const int given = ranked;
  int status = 0;
  ranked = 0;
  bool stopped = false;       // by a warrior that does not assemble
  std::string extendedFile;   // the first that -x would have assembled, maybe
  const bool extensionOff = hill.settings.extendedDialect == 0 && hill.settings.icws88 == 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    Assembly assembly = assembleFile(files[i], hill.settings);
    std::fputs(assembly.diagnostics.c_str(), stderr);
    if (assembly.status == STATUS_ASSEMBLY && extensionOff && extendedFile.empty() &&
        namesExtendedDialect(assembly.diagnostics))
      extendedFile = files[i];
    // Any failure other than STATUS_ASSEMBLY falls through to the next test and fails the run even
    // with skipBad.
    if (assembly.status == STATUS_ASSEMBLY && config.skipBad) {
      std::fprintf(stderr, text::skipped, printable(files[i]).c_str());
      continue;
    }
    if (assembly.status != STATUS_OK) {
      stopped = stopped || assembly.status == STATUS_ASSEMBLY;
      // An assembly failure gives way to a later failure of another kind, and the first of those
      // is kept. The loop goes on regardless, so that one run shows the diagnostics of all the
      // files.
      if (status == 0 || status == STATUS_ASSEMBLY) status = assembly.status;
      continue;
    }
    const Warrior& w = *assembly.warrior;
    // Both lists grow together, so one index means the same warrior in each; playOne counts on
    // that.
    hill.entrants.push_back({files[i], w.name(), w.author()});
    field.warriors.push_back(w);
    if (static_cast<int>(i) < given) ++ranked;
  }
  // After every diagnostic, where a newcomer looks first.
  if (stopped) std::fputs(text::hintSkipBad, stderr);
  if (!extendedFile.empty()) std::fprintf(stderr, text::hintExtended, printable(extendedFile).c_str());
  return status;
}

void drawProgress(const ProgressState& state) {
  std::fputs(progressLine(state).c_str(), stderr);
  std::fflush(stderr);
}

int playHill(const Config& config) {
  Hill hill;
  hill.settings = config.settings;
  if (Error e = checkSettings(hill.settings)) return refuse(e.status, oneLine(e.text));

  std::vector<std::string> files = config.operands;
  int ranked = static_cast<int>(files.size());
  // One warrior given twice (a second name, a link) would play itself and
  // count twice in everyone's score.
  std::vector<std::pair<std::pair<dev_t, ino_t>, std::size_t>> seen;
  for (std::size_t i = 0; i < files.size(); ++i) {
    struct stat st {};
    // stat follows links, and device and inode together identify a file whatever its path. The
    // bench set joins the list later, so a warrior may be an operand and in the set as well.
    if (::stat(files[i].c_str(), &st) != 0) continue;  // the assembler says why it cannot be read
    for (const auto& [id, first] : seen)
      if (id == std::make_pair(st.st_dev, st.st_ino))
        return refuse(2, format(text::sameFile, files[first].c_str(), files[i].c_str()));
    seen.push_back({{st.st_dev, st.st_ino}, i});
  }
  if (config.benchDir) {
    std::error_code error;
    const std::filesystem::file_status folder = std::filesystem::status(*config.benchDir, error);
    if (folder.type() == std::filesystem::file_type::not_found)
      return refuse(2, format(text::missingSet, config.benchDir->c_str()));
    // When the lookup itself failed, the kind is not known; setFiles then tries the folder, and
    // its failure is reported as emptySet.
    if (!error && folder.type() != std::filesystem::file_type::directory)
      return refuse(2, format(text::notASet, config.benchDir->c_str()));
    std::vector<std::string> set;
    if (!setFiles(*config.benchDir, set) || set.empty())
      return refuse(2, format(text::emptySet, config.benchDir->c_str()));
    files.insert(files.end(), set.begin(), set.end());
  }
  Field field;
  if (const int status = assembleAll(config, files, ranked, hill, field); status != 0) return status;
  hill.bench = config.benchDir.has_value();
  hill.ranked = ranked;
  // Counted again after assembly, because skipBad may have dropped warriors that checkConfig had
  // counted.
  if (hill.bench && ranked == 0) return refuse(2, text::noWarrior);
  if (hill.bench && ranked == static_cast<int>(hill.entrants.size()))
    return refuse(2, format(text::emptySet, config.benchDir->c_str()));
  if (!hill.bench && ranked < 2) return refuse(2, text::tooFewWarriors);
  if (hill.settings.ROUNDS == 1 && ranked > 2) std::fprintf(stderr, text::noise, ranked);

  // The mask keeps the clock's value within 31 bits, so it fits an int32_t and is not negative.
  // With fixedSeries set no seed is stored, and playOne passes none on.
  if (hill.settings.fixedSeries == 0)
    hill.seed = config.seed ? *config.seed : static_cast<int32_t>(std::time(nullptr) & 0x7fffffff);
  hill.pairs = schedule(static_cast<int>(hill.entrants.size()), hill.ranked, hill.bench);
  // Runs parallel to hill.pairs. An empty entry is a pair without a result, such as one that
  // belongs to another shard.
  hill.outcomes.assign(hill.pairs.size(), std::nullopt);
  hill.shard = config.shard;
  hill.shards = config.shards;
  std::vector<std::size_t> todo;
  for (std::size_t p = 0; p < hill.pairs.size(); ++p)
    if (inShard(p, hill.shard, hill.shards)) todo.push_back(p);

  int threads = config.threads;
  // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1.
  if (threads == 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  if (const int fit = threadsAddressSpaceHolds(); fit > 0) threads = std::min(threads, fit);
  // At least 1 even for a shard without pairs, as the next division needs it. With 8 threads, 3
  // pairs get 3 workers and 8 / 3 = 2 threads each for their rounds, while 100 pairs get 8 workers
  // with 1 each.
  const int workers = static_cast<int>(std::max<std::size_t>(1, std::min<std::size_t>(threads, todo.size())));
  Settings play = hill.settings;
  // Threads the pairs cannot use go to the rounds of each pair.
  play.roundThreads = std::max(1, threads / workers);
  // One Match for each worker, chosen by its number, so that workers do not share one.
  std::vector<Match> matches(static_cast<std::size_t>(workers));
  std::atomic<int64_t> roundsDone{0};

  // Set only once the warriors are assembled; until here Ctrl-C acts as it did when the program
  // started.
  std::signal(SIGINT, onInterrupt);
  auto playOne = [&](int worker, std::size_t p) {
    Answer answer;
    const Pair& pair = hill.pairs[p];
    PlayOptions how;
    // The seed comes from the run's seed and the two file names, not from the pair's place or
    // worker, so the number of threads does not change it.
    if (hill.seed)
      how.seed = pairSeed(*hill.seed, hill.entrants[static_cast<std::size_t>(pair.a)].file,
                          hill.entrants[static_cast<std::size_t>(pair.b)].file);
    how.stop = &interrupted;
    how.roundsDone = &roundsDone;
    const MatchResult r = matches[static_cast<std::size_t>(worker)].play(
        {field.warriors[static_cast<std::size_t>(pair.a)], field.warriors[static_cast<std::size_t>(pair.b)]}, play,
        how);
    if (r.status != STATUS_OK) {
      answer.status = r.status;
      // An interrupted match takes neither branch: its answer has no error and no outcome, so a
      // half-played pair is not scored.
      answer.error = oneLine(r.error);
    } else if (!r.interrupted) {
      answer.outcome = Outcome{r.roundsPlayed, r.wins(0), r.wins(1), r.ties(0)};
    }
    return answer;
  };
  const bool terminal = ::isatty(STDERR_FILENO) != 0;
  const auto start = std::chrono::steady_clock::now();
  bool drawn = false;
  auto tick = [&](int64_t pairsDone) {
    // Redrawing makes sense only on a terminal; in a log file the lines would pile up.
    if (!terminal) return;
    ProgressState state;
    state.pairsDone = pairsDone;
    state.pairsTotal = static_cast<int64_t>(todo.size());
    // Relaxed order is enough, as the count is only displayed and no other data depends on it.
    state.roundsDone = roundsDone.load(std::memory_order_relaxed);
    state.roundsTotal = state.pairsTotal * hill.settings.ROUNDS;
    state.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    drawProgress(state);
    drawn = true;
  };
  const RunReport report = runPairs(todo, workers, playOne, hill.outcomes, interrupted, tick);
  if (drawn) std::fputs(msg::progress::clear, stderr);
  if (report.status != 0) {
    std::signal(SIGINT, SIG_DFL);
    return refuse(report.status, report.error);
  }
  // An interrupted run that reports no error gets here too, so the pairs finished by then are
  // still written out. EXIT_INTERRUPTED then takes precedence over a failed write.
  const int status = writeOutputs(config, hill);
  std::signal(SIGINT, SIG_DFL);
  return interrupted.load() ? EXIT_INTERRUPTED : status;
}

int mergeHill(const Config& config) {
  Loaded merged = mergePartials(config.operands);
  if (!merged.error.empty()) return refuse(2, merged.error);
  // No handler is in place before this call, so a Ctrl-C while the partials load has its inherited
  // effect, and the flag can only be set during the writing.
  const int status = writeOutputs(config, merged.hill);
  return interrupted.load() ? EXIT_INTERRUPTED : status;
}

int run(int argc, char** argv) {
  const Parsed parsed = parseCommandLine(argc, argv);
  const Config& config = parsed.config;
  if (!parsed.error.empty()) return refuse(2, parsed.error);
  if (config.help) {
    std::fputs(usageText().c_str(), stdout);
    return 0;
  }
  if (config.version) {
    std::printf(text::versionLine, version());
    return 0;
  }
  if (const std::string problem = checkConfig(config); !problem.empty()) return refuse(2, problem);
  for (const std::string* path : {&config.csv, &config.pairsCsv, &config.json, &config.html}) {
    int error = 0;
    // The first bad path ends the run before any battle or merge. writeOutputs still checks each
    // write, as a path may go bad in the meantime.
    if (!path->empty() && !canWrite(*path, &error)) return refuse(2, unwritable(*path, error));
  }
  return config.merge ? mergeHill(config) : playHill(config);
}

}  // namespace

// Searches the source lines quoted in the diagnostics for an opcode or addressing mode of the
// extended dialect. It goes by words and signs without parsing the line; assembleAll uses the
// answer to choose a hint.
bool namesExtendedDialect(const std::string& diagnostics) {
  const auto upper = [](std::string word) {
    for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return word;
  };
  const auto opcodeIn = [](const std::string& word, int from, int to) {
    for (int code = from; code <= to; ++code)
      if (const char* name = opcodeName(code); name != nullptr && word == name) return true;
    return false;
  };
  // PIN is one of the dialect's pseudo-ops, so it has no code of a cell.
  const auto extendedWord = [&](const std::string& word) { return word == "PIN" || opcodeIn(word, OP_SEQ, OP_STP); };
  const std::string aPredecrement = modeName(MODE_A_PREDECREMENT), aPostincrement = modeName(MODE_A_POSTINCREMENT);
  const std::string aIndirect = modeName(MODE_A_INDIRECT);
  for (const std::string& line : lines(diagnostics)) {
    // "Error in line 7: 'the source line'", and the same for a warning.
    const std::size_t in = line.find(" in line ");
    const std::size_t open = in == std::string::npos ? in : line.find(": '", in);
    const std::size_t close = line.rfind('\'');
    // open + 2 is the opening quote. If the last quote is that same one, nothing closes the text
    // and the line is passed over.
    if (open == std::string::npos || close <= open + 2) continue;
    const std::string source = line.substr(open + 3, close - open - 3);
    enum { other, comma, opcode } last = other;  // what came before, blanks aside
    for (std::size_t i = 0; i < source.size();) {
      const auto c = static_cast<unsigned char>(source[i]);
      if (c == ';') break;
      if (std::isspace(c)) {
        ++i;
      } else if (std::isalpha(c) || c == '_') {
        std::size_t j = i;
        while (j < source.size() && (std::isalnum(static_cast<unsigned char>(source[j])) || source[j] == '_')) ++j;
        const std::string word = upper(source.substr(i, j - i));
        if (extendedWord(word)) return true;
        // A modifier belongs to its opcode: "mov.i *1, 2" has a mode after it.
        if (j + 1 < source.size() && source[j] == '.' && std::isalpha(static_cast<unsigned char>(source[j + 1])))
          for (++j; j < source.size() && std::isalpha(static_cast<unsigned char>(source[j]));) ++j;
        // In "mov *1, 2" the star follows an opcode and so is a mode. In "mov step*2, 1" it
        // follows a symbol, which sets other, and is read as multiplication.
        last = opcodeIn(word, OP_MOV, OP_JMP) ? opcode : other;
        i = j;
      } else {
        const std::string one(1, source[i]);
        if (one == aPredecrement || one == aPostincrement) return true;
        // Elsewhere the star multiplies; a mode starts an operand.
        if (one == aIndirect && last != other) return true;
        last = c == ',' ? comma : other;
        ++i;
      }
    }
  }
  return false;
}

void setWriteHook(void (*hook)(int filesWritten)) { writeHook = hook; }

// The sub-commands of kept hills; a warrior file of that very name is still
// played when given as ./create.
bool keptHillCommand(const char* word) {
  for (const char* c : {"create", "submit", "status", "list", "remove", "pages", "resume", "serve"})
    if (std::string(word) == c) return true;
  return false;
}

int runHill(int argc, char** argv) {
  tools::holdClosedStreams();
  int status;
  try {
    // Only the first word can be a sub-command; the same word further on goes through the ordinary
    // parsing.
    if (argc > 1 && keptHillCommand(argv[1])) {
#ifdef KORVO_HILL_KEEP
      status = keep::runCommand(argc, argv);
#else
      status = refuse(2, msg::keep::noStoreLibrary);
#endif
    } else {
      status = run(argc, argv);
    }
  } catch (const std::bad_alloc&) {
    status = refuse(STATUS_NO_MEMORY, text::noMemory);
  }
  // As korvo: results that did not reach their reader are no success.
  if (tools::outputLost(text::errorLead) && status == 0) status = tools::LOST_OUTPUT_STATUS;
  // An earlier failure keeps its own status; only a 0 is replaced when output was lost.
  return status;
}

}  // namespace korvo::hill
