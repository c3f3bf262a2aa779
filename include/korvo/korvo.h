// korvo/korvo.h - korvo as a library: assemble warriors once, then play many
// matches with them, on as many threads as the caller likes.
//
// Everything here is a value. A Warrior is immutable once assembled and may be
// shared by any number of matches on any threads; a Match holds the battle
// states (cores, queues) it reuses from one play to the next and is used by one
// thread at a time. Nothing is printed and nothing ends the process: errors come
// back as a status and the text korvo itself would print for them.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvo {

inline constexpr int WARRIOR_LIMIT = 36;
inline constexpr int SCORE_COUNTERS = 2 * WARRIOR_LIMIT;

// Exit statuses as the korvo program uses them.
enum Status : int {
  STATUS_OK = 0,
  STATUS_SETTINGS = 2,    // rejected settings (korvo: an option error)
  STATUS_ASSEMBLY = 3,    // a warrior did not assemble
  STATUS_FATAL = -1,      // an internal error
  STATUS_NO_MEMORY = -2,  // "Out of memory"
};

// The run parameters, named as on korvo's usage screen and in warriors'
// predefined constants. Defaults are korvo's.
struct Settings {
  int32_t ROUNDS = 1;           // -r
  int32_t CORESIZE = 8000;      // -s
  int32_t MAXCYCLES = 80000;    // -c
  int32_t MAXPROCESSES = 8000;  // -p
  int32_t MAXLENGTH = 100;      // -l
  int32_t MINDISTANCE = 0;      // -d; 0: not given (settled to MAXLENGTH)
  int32_t WARRIORS = 2;         // how many warriors a match holds
  int32_t PSPACESIZE = 0;       // -S; 0: not given (settled to CORESIZE/16, at least 1)
  int32_t icws88 = 0;           // -8
  int32_t extendedDialect = 0;  // -x
  int32_t fixedSeries = 0;      // -f: the placement series seeded by the warriors' code
  int32_t fixedPosition = 0;    // -F: 0, or the fixed position of the second warrior
  int32_t roundThreads = 1;     // -j: threads for the rounds of one match; 0 = all
  std::string scoreFormula = "(W*W-1)/S";  // -=
};

struct Error {
  int status = STATUS_OK;
  std::string text;  // exactly what korvo prints for it (without its usage screen)
  explicit operator bool() const { return status != STATUS_OK; }
};

// korvo's range checks and cross-checks of the options, in korvo's order.
// On success MINDISTANCE and PSPACESIZE are settled in place. A setting out of
// its option's range reports as korvo does for that option letter.
Error checkSettings(Settings& settings);

// ---- Warriors as data ----------------------------------------------------
//
// The codes are those of korvo's cells (a code never changes: checksums and
// recorded rounds hold them). The extended dialect's opcodes and modes are
// accepted only with extendedDialect (and without icws88), as in a source.
enum Opcode : uint8_t {
  OP_MOV = 0, OP_ADD = 1, OP_SUB = 2, OP_MUL = 3, OP_DIV = 4, OP_MOD = 5,
  OP_JMZ = 6, OP_JMN = 7, OP_DJN = 8, OP_CMP = 9, OP_SLT = 10, OP_SPL = 11,
  OP_DAT = 12, OP_JMP = 13,
  OP_SEQ = 16, OP_SNE = 17, OP_NOP = 18, OP_LDP = 19, OP_STP = 20,  // extended
};
enum Modifier : uint8_t {
  MOD_A = 0, MOD_B = 1, MOD_AB = 2, MOD_BA = 3, MOD_F = 4, MOD_X = 5, MOD_I = 6,
  // When building: the modifier the assembler gives an instruction written
  // without one (the only one the '88 rules allow). Never read back.
  MOD_DEFAULT = 7,
};
enum Mode : uint8_t {
  MODE_IMMEDIATE = 0,       // #
  MODE_DIRECT = 1,          // $
  MODE_INDIRECT = 2,        // @
  MODE_PREDECREMENT = 3,    // <
  MODE_POSTINCREMENT = 4,   // >
  MODE_A_INDIRECT = 5,      // *  (extended)
  MODE_A_PREDECREMENT = 6,  // {  (extended)
  MODE_A_POSTINCREMENT = 7, // }  (extended)
};

// One instruction of a warrior. Read back, the values are as the core holds
// them, in 0 .. CORESIZE-1; when building, any value is reduced modulo the
// core size as the assembler reduces an operand.
struct Instruction {
  int32_t opcode = OP_DAT;
  int32_t modifier = MOD_F;
  int32_t aMode = MODE_DIRECT;
  int32_t aValue = 0;
  int32_t bMode = MODE_DIRECT;
  int32_t bValue = 0;
  bool operator==(const Instruction&) const = default;
};

// The word of a code as the listing shows it ("MOV", "AB", "$"), or nullptr
// for a code that is none. Opcodes of the extended dialect have their words.
const char* opcodeName(int code);
const char* modifierName(int code);  // nullptr for MOD_DEFAULT too
const char* modeName(int code);
// Codes 0 .. OPCODE_WORDS - 1 all have a word, the assembler's directives
// among them (ORG, END and PIN, which no cell holds); opcodeWord gives it, as
// the listing and the debugger show a cell of that code, and "" for a code
// beyond them.
inline constexpr int OPCODE_WORDS = 22;
const char* opcodeWord(int code);

class Warrior {
 public:
  struct Data;  // defined by the library

  const std::string& name() const;
  const std::string& author() const;
  const std::string& sourceName() const;  // "" for text and standard input
  int32_t length() const;                 // instructions
  // What korvo prints for this warrior without -b: the program line, the
  // listing and the blank line after it.
  const std::string& listing() const;
  // Warnings korvo printed while assembling (empty when there were none).
  const std::string& diagnostics() const;
  // The settings it was assembled for (settled); a match must use the same.
  const Settings& settings() const;
  // Its code as data, and the instruction execution starts at (reduced into
  // 0 .. CORESIZE-1 as ORG and END reduce it: it may lie past the code).
  // Trace marks set for the debugger are not part of the data.
  std::vector<Instruction> instructions() const;
  int32_t start() const;
  // The P-space group its PIN named, as evaluated; none without a PIN (it
  // then has a group of its own).
  std::optional<int32_t> pin() const;

  const Data& data() const { return *data_; }
  explicit Warrior(std::shared_ptr<const Data> data) : data_(std::move(data)) {}

 private:
  std::shared_ptr<const Data> data_;
};

struct Assembly {
  std::optional<Warrior> warrior;  // set when status is STATUS_OK
  int status = STATUS_OK;
  // Everything korvo prints while assembling this source (errors, warnings,
  // the summary line), in the order korvo prints it.
  std::string diagnostics;
};

// The settings are checked first (a failure comes back with status 2 and the
// option error's text). Predefined constants and ;assert lines see them.
Assembly assembleFile(const std::string& path, const Settings& settings);
// sourceName only names the source in diagnostics; "" reads as standard input.
Assembly assembleString(const std::string& text, const Settings& settings,
                        const std::string& sourceName = "");

// A warrior built from its code, without source text, checked against the
// settings as the assembler checks a source: no more than MAXLENGTH
// instructions, only opcodes, modifiers and modes of the dialect (the '88
// rules under icws88), every value and the start reduced modulo CORESIZE.
// A refusal comes back with status 3 and diagnostics in the assembler's form;
// a start outside the code is warned of, as the assembler warns. Without a
// name or an author it gets the assembler's ("Unknown", "Anonymous"). Its
// listing is korvo's for the same code.
Assembly buildWarrior(const std::vector<Instruction>& code, int32_t start, const Settings& settings,
                      const std::optional<std::string>& name = std::nullopt,
                      const std::optional<std::string>& author = std::nullopt);

// How one play is seeded and watched.
struct PlayOptions {
  // Takes the place of the time of day that seeds korvo's placement series.
  // Without a seed (and without fixedSeries or fixedPosition) the time of day
  // is used, as korvo does.
  std::optional<int32_t> seed;
  // Set by another thread: no new round starts; the result then holds the
  // longest run of rounds finished from round 1, and interrupted is true.
  const std::atomic<bool>* stop = nullptr;
  // Rounds finished so far, counted up by the playing threads (for a progress
  // display; read it with relaxed loads).
  std::atomic<int64_t>* roundsDone = nullptr;
};

struct MatchResult {
  int status = STATUS_OK;
  std::string error;  // korvo's text for the failure, when status is not 0
  int32_t warriors = 0;
  int32_t roundsPlayed = 0;  // settings.ROUNDS unless interrupted
  bool interrupted = false;
  // Per warrior in the order given: korvo's counters. [k] for k < warriors:
  // rounds it survived with k + 1 warriors alive at the end (so [0] = wins);
  // [warriors + n - 2]: rounds it died in with n warriors alive before it died.
  std::vector<std::array<int32_t, SCORE_COUNTERS>> score;
  // The lines `korvo -k` prints for this result, without their "\n".
  std::vector<std::string> kothLines;
  // The result lines `korvo -b` prints (unsorted), without their "\n".
  std::vector<std::string> resultLines;

  int32_t wins(int w) const { return score[w][0]; }
  int32_t ties(int w) const;    // rounds it survived with others alive
  int32_t losses(int w) const;  // rounds it died in
};

// A reusable player of matches. Keeps its battle states between plays, so an
// evolver's thousands of short matches allocate nothing after the first.
class Match {
 public:
  Match();
  ~Match();
  Match(Match&&) noexcept;
  Match& operator=(Match&&) noexcept;

  // Plays settings.ROUNDS rounds of the warriors, the first given being
  // korvo's first file. Every warrior must have been assembled for these
  // settings (same run parameters, WARRIORS = warriors.size()).
  MatchResult play(const std::vector<Warrior>& warriors, const Settings& settings,
                   const PlayOptions& how = {});

 private:
  friend struct MatchAccess;  // the library's batches play through it
  struct State;
  std::unique_ptr<State> state_;
};

// One-off: a Match made for this play alone.
MatchResult playMatch(const std::vector<Warrior>& warriors, const Settings& settings,
                      const PlayOptions& how = {});

// ---- Batches: a population evaluated in one call, on every core ----------
//
// Every battle of a batch is played as Match::play plays it, each on one
// thread (settings.roundThreads is checked but battles, not rounds, share out
// the threads), with the seed pairSeed(batch seed, index). So the result for
// one entry equals Match::play of its warriors with that seed, whatever the
// number of threads; with fixedSeries or fixedPosition the seed plays no part
// and an entry equals what `korvo -f -k` (or -F) prints for its warriors.

struct BatchOptions {
  int32_t seed = 0;     // the batch seed; each battle's seed is derived from it
  int32_t threads = 0;  // threads to play on; 0: every hardware thread
  // Added to every battle's index before its seed is derived: a population
  // cut into chunks of rows (first row r: r * opponents) plays each chunk
  // with the seeds the whole batch gives those rows.
  int64_t firstIndex = 0;
  // Set by another thread: no new battle, and no new round of a battle in
  // play, starts; the result then tells which battles were played in full.
  const std::atomic<bool>* stop = nullptr;
  // Battles played in full so far (relaxed loads, for a progress display).
  std::atomic<int64_t>* battlesDone = nullptr;
  // Count every round: BatchResult::perRound and survivalShare. Counted
  // rounds are played by the simulator's counting variant, each to its last
  // turn; wins, losses, ties and scores are what they are without counting.
  // A batch that does not count plays as fast as it did.
  bool countRounds = false;
};

// A counted batch's numbers per battle, round and warrior: entry
// [(battle * rounds + round) * warriors + place], battle as its index in the
// batch, round 0 the first, place the warrior's place in the battle (for
// pairs 0 the candidate, 1 the opponent; in a round robin battle k is the
// k-th pair i < j in row order, place 0 warrior i). Rounds not played are 0.
//
// A cycle is one turn of every warrior alive at its start, as korvo-view
// counts it: a warrior that loses its last process in a cycle lived that
// many cycles (the first cycle is 1); one alive at the end lived the round's
// cycles, the last cycle counted even when the round ended inside it.
struct RoundCounts {
  int64_t battles = 0;
  int32_t rounds = 0, warriors = 0;
  std::vector<int32_t> survived;   // 1: it had a process at the round's end
  std::vector<int32_t> cycles;     // cycles it lived
  std::vector<int32_t> processes;  // the most processes it held at once
  std::vector<int32_t> written;    // distinct cells its instructions wrote
  std::vector<int32_t> executed;   // distinct cells its processes executed: its coverage
};

// Arrays of rows x columns entries, row-major (entry [r * columns + c]).
// Pairs: row = candidate, column = opponent, from the candidate's side.
// A round robin: rows and columns the one list; the diagonal is all 0.
// Battles of many warriors: row = battle, column = the warrior's place in it.
struct BatchResult {
  int status = STATUS_OK;
  std::string error;  // korvo's text for the failure, when status is not 0
  int32_t rows = 0, columns = 0;
  int64_t battles = 0;        // battles the batch holds
  int64_t battlesPlayed = 0;  // of them, played to their last round
  bool interrupted = false;   // stopped before every battle was played in full
  int32_t threadsUsed = 0;
  std::vector<int32_t> wins;    // rounds survived alone
  std::vector<int32_t> losses;  // rounds died in
  std::vector<int32_t> ties;    // rounds survived with others
  // The score korvo prints for it under settings.scoreFormula (its -= formula;
  // by default the hill score: 3 a win, 1 a tie in a pair).
  std::vector<int32_t> scores;
  std::vector<int32_t> rounds;  // rounds played: settings.ROUNDS, fewer when stopped, 0 never
  // With countRounds (else empty): the rounds' numbers, and per entry the
  // survival share: in each round played, the cycles the entry's warrior
  // lived over the sum of the cycles every warrior of its battle lived,
  // averaged over those rounds (0 when none was played). A score for
  // battles of three or more: a pair's round ends with the first death, so
  // both warriors of a pair live as long and each has 1/2.
  RoundCounts perRound;
  std::vector<double> survivalShare;
};

// The seed of entry `index` of a batch (see the manual): 1 + (z mod 2147483646)
// where z is the 64-bit mix of uint32(seed) * 2^32 + index. Never 0, which
// would place every warrior at the same distance.
int32_t pairSeed(int32_t batchSeed, int64_t index);

// Every candidate against every opponent; index = candidate * opponents + opponent.
// settings.WARRIORS must be 2 and every warrior assembled for the settings.
BatchResult evaluatePairs(const std::vector<Warrior>& candidates, const std::vector<Warrior>& opponents,
                          const Settings& settings, const BatchOptions& how = {});
// Every pair of one list once, the earlier warrior first: index = i * n + j
// for i < j; entry (j, i) is that battle seen from warrior j.
BatchResult roundRobin(const std::vector<Warrior>& warriors, const Settings& settings,
                       const BatchOptions& how = {});
// Battles of settings.WARRIORS warriors each; index = the battle's place in the list.
BatchResult evaluateBattles(const std::vector<std::vector<Warrior>>& battles, const Settings& settings,
                            const BatchOptions& how = {});

// The version of the project, as `--version` prints it ("0.1").
const char* version();

}  // namespace korvo
