// Warriors as data: the code read from an assembled warrior builds the same
// warrior again (listing, code, battles), and a list of instructions is held
// to the assembler's rules with its texts.
#include <gtest/gtest.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "../shared_warriors.h"
#include "korvo/korvo.h"

namespace {

using korvo::Instruction;

// The trailing slash is part of the value. Folder names such as "hill88/" are appended directly
// and carry their own slash, because redFiles joins folder and entry name without adding one.
const std::string WARRIORS = std::string(KORVO_SHARED_DIR) + "/warriors/";

// Collects the paths ending in .red in one folder, without descending into subfolders. A folder
// that cannot be opened gives an empty list and no failure, so callers have to check that they got
// enough files.
std::vector<std::string> redFiles(const std::string& folder) {
  std::vector<std::string> files;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      // The length test comes first for a reason: for an entry like "." the size is 1, and 1 - 4
      // wraps to a huge position, on which compare throws. It also leaves out a file named just
      // ".red".
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".red") == 0) files.push_back(folder + name);
    }
    closedir(dir);
  }
  // readdir promises no order, so sorting gives the warriors the same places in the lists on every
  // run and every machine.
  std::sort(files.begin(), files.end());
  return files;
}

// Takes a warrior through the data interface and back. Name and author are passed along because
// buildWarrior would otherwise put "Unknown" and "Anonymous" in their place. If the build is
// refused, the failure is recorded and the original is returned, so the caller can go on with the
// next file.
korvo::Warrior built(const korvo::Warrior& w, const korvo::Settings& s) {
  korvo::Assembly b = korvo::buildWarrior(w.instructions(), w.start(), s, w.name(), w.author());
  EXPECT_EQ(b.status, korvo::STATUS_OK) << w.sourceName() << "\n" << b.diagnostics;
  return b.warrior ? *b.warrior : w;
}

// The ASSERTs return from this helper only, so the calling test goes on after a failed batch. They
// are also the reason it returns void. Status is looked at first because the tallies of a failed
// batch mean nothing.
void expectSameBattles(const korvo::BatchResult& a, const korvo::BatchResult& b) {
  ASSERT_EQ(a.status, korvo::STATUS_OK) << a.error;
  ASSERT_EQ(b.status, korvo::STATUS_OK) << b.error;
  EXPECT_EQ(a.wins, b.wins);
  EXPECT_EQ(a.losses, b.losses);
  EXPECT_EQ(a.ties, b.ties);
}

// Every shared warrior that assembles, read as instructions and built again:
// the same listing and code, and against a fixed opponent the same battles,
// by seed and by the series its code seeds. The extended warriors' code is
// refused without the extension, each with the text naming what it lacks.
TEST(Instructions, SharedWarriorsRoundTrip) {
  // The shared warriors lie outside this test's sources, so their absence skips the test and does
  // not fail it.
  if (access(WARRIORS.c_str(), R_OK) != 0)
    GTEST_SKIP() << korvo::testing_shared::warriorsAbsent << WARRIORS << " is absent";
  struct Case {
    const char* label;
    std::vector<const char*> folders;
    int icws88, extended;
  };
  // Only the last case reads outside-dialect/, whose warriors need the extension; the end of this
  // test shows them refused without it.
  const Case cases[] = {
      {"plain", {"hill88/", "ctf2023/"}, 0, 0},
      {"-8", {"hill88/", "ctf2023/"}, 1, 0},
      {"-x", {"hill88/", "ctf2023/", "outside-dialect/"}, 0, 1},
  };
  // Written for every dialect here; it wins, loses and ties against them.
  const std::string opponentText =
      ";name Dwarf\nbomb dat #0\nstart add #4, bomb\nmov bomb, @bomb\njmp start\nend start\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // One Settings object serves a whole case: the originals, their copies, the opponent and the
    // seeded evaluation all use it.
    korvo::Settings s;
    s.ROUNDS = 3;
    s.icws88 = c.icws88;
    s.extendedDialect = c.extended;
    std::vector<korvo::Warrior> originals, copies;
    for (const char* folder : c.folders)
      for (const std::string& path : redFiles(WARRIORS + folder)) {
        korvo::Assembly a = korvo::assembleFile(path, s);
        if (a.status != korvo::STATUS_OK) continue;  // -8 refuses some; plain the extended ones
        const korvo::Warrior& w = *a.warrior;
        const korvo::Warrior copy = built(w, s);
        EXPECT_EQ(copy.listing(), w.listing()) << path;
        EXPECT_EQ(copy.instructions(), w.instructions()) << path;
        EXPECT_EQ(copy.start(), w.start()) << path;
        originals.push_back(w);
        // Both lists grow together, so index i names the same warrior in each and the tallies can
        // be compared entry by entry.
        copies.push_back(copy);
      }
    // Files that do not assemble are passed over silently above. Without this floor, a missing
    // folder or an assembler that refuses everything would leave two empty lists, which compare
    // equal.
    ASSERT_GE(originals.size(), 300u) << "too few shared warriors assemble under " << c.label;
    korvo::Assembly opponent = korvo::assembleString(opponentText, s);
    ASSERT_EQ(opponent.status, korvo::STATUS_OK) << opponent.diagnostics;
    const std::vector<korvo::Warrior> against{*opponent.warrior};
    // Both batches get the same seed, so with equal starting positions a differing tally can only
    // come from the warriors themselves.
    expectSameBattles(korvo::evaluatePairs(originals, against, s, {.seed = 97}),
                      korvo::evaluatePairs(copies, against, s, {.seed = 97}));
    // No seed is given from here on: the series follows from the code, so a copy with different
    // code would also get different positions. The warriors were assembled with fixedSeries off,
    // and the status check in expectSameBattles requires that they are still accepted.
    korvo::Settings fixed = s;
    fixed.fixedSeries = 1;
    expectSameBattles(korvo::evaluatePairs(originals, against, fixed),
                      korvo::evaluatePairs(copies, against, fixed));
  }

  korvo::Settings extended, plain;
  extended.extendedDialect = 1;
  const std::vector<std::string> outside = redFiles(WARRIORS + "outside-dialect/");
  // An empty list would let the loop below pass without checking anything.
  ASSERT_FALSE(outside.empty());
  for (const std::string& path : outside) {
    korvo::Assembly a = korvo::assembleFile(path, extended);
    ASSERT_EQ(a.status, korvo::STATUS_OK) << path << "\n" << a.diagnostics;
    // The instructions come from a successful assembly with the extension on. The only change is
    // that plain has it off, so the refusal must come from the dialect.
    korvo::Assembly b = korvo::buildWarrior(a.warrior->instructions(), a.warrior->start(), plain);
    EXPECT_EQ(b.status, korvo::STATUS_ASSEMBLY) << path;
    EXPECT_FALSE(b.warrior);
    EXPECT_NE(b.diagnostics.find(" is of the extended dialect (-x)\n"), std::string::npos) << b.diagnostics;
  }
}

// Built from data or assembled from the text that says the same: one warrior.
// The values are reduced as the assembler reduces them, the default modifier
// is the assembler's, and so are the name and author of a warrior without.
TEST(Instructions, BuiltAsTheAssemblerBuilds) {
  using korvo::MOD_DEFAULT;
  // Each case states one warrior twice, as source text and as instructions with a start offset.
  // The test builds both and compares the results.
  struct Case {
    const char* source;
    std::vector<Instruction> code;
    int32_t start;
    int icws88;
  };
  // With the default core of 8000, the second case reduces -1 to 7999, 8001 to 1, -16001 to 7999
  // and 2147483647 to 3647; its start of -7999 becomes 1, the same as "end 1". A lone operand of
  // DAT is its B operand, with #0 put in as A, while a lone operand of SPL or JMP is the A
  // operand, with $0 as B.
  const Case cases[] = {
      {"mov 0, 1\n", {{korvo::OP_MOV, MOD_DEFAULT, korvo::MODE_DIRECT, 0, korvo::MODE_DIRECT, 1}}, 0, 0},
      {"mov #-1, 8001\ndat #-16001, #2147483647\nend 1\n",
       {{korvo::OP_MOV, MOD_DEFAULT, korvo::MODE_IMMEDIATE, -1, korvo::MODE_DIRECT, 8001},
        {korvo::OP_DAT, korvo::MOD_F, korvo::MODE_IMMEDIATE, -16001, korvo::MODE_IMMEDIATE, 2147483647}},
       -7999, 0},
      {"add.x <2, }-3\nslt 4, #5\ndat 1\n",
       {{korvo::OP_ADD, korvo::MOD_X, korvo::MODE_PREDECREMENT, 2, korvo::MODE_A_POSTINCREMENT, -3},
        {korvo::OP_SLT, MOD_DEFAULT, korvo::MODE_DIRECT, 4, korvo::MODE_IMMEDIATE, 5},
        {korvo::OP_DAT, MOD_DEFAULT, korvo::MODE_IMMEDIATE, 0, korvo::MODE_DIRECT, 1}},
       0, 0},
      // '88: no modifier is written, the one the rules give is the cell's.
      {"spl 2\njmp -1\ndat #0, <-3\n",
       {{korvo::OP_SPL, korvo::MOD_B, korvo::MODE_DIRECT, 2, korvo::MODE_DIRECT, 0},
        {korvo::OP_JMP, MOD_DEFAULT, korvo::MODE_DIRECT, -1, korvo::MODE_DIRECT, 0},
        {korvo::OP_DAT, korvo::MOD_F, korvo::MODE_IMMEDIATE, 0, korvo::MODE_PREDECREMENT, -3}},
       0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    korvo::Settings s;
    s.icws88 = c.icws88;
    // The '88 case runs without the extension and the others with it.
    s.extendedDialect = !c.icws88;
    // The assert line yields no instruction, so offsets in the source still match the indices in
    // code.
    korvo::Assembly a = korvo::assembleString(std::string(";assert 1\n") + c.source, s);
    korvo::Assembly b = korvo::buildWarrior(c.code, c.start, s);
    ASSERT_EQ(a.status, korvo::STATUS_OK) << a.diagnostics;
    ASSERT_EQ(b.status, korvo::STATUS_OK) << b.diagnostics;
    EXPECT_EQ(b.warrior->instructions(), a.warrior->instructions());
    EXPECT_EQ(b.warrior->start(), a.warrior->start());
    EXPECT_EQ(b.warrior->listing(), a.warrior->listing());
    EXPECT_EQ(b.warrior->name(), "Unknown");
    EXPECT_EQ(b.warrior->author(), "Anonymous");
    EXPECT_EQ(b.diagnostics, "");
    // Whatever was passed in, values read back are already reduced to 0 through CORESIZE - 1.
    for (const Instruction& i : b.warrior->instructions()) {
      EXPECT_NE(i.modifier, MOD_DEFAULT);  // read back, always the cell's own
      EXPECT_GE(i.aValue, 0);
      EXPECT_LT(i.bValue, s.CORESIZE);
    }
  }
  EXPECT_STREQ(korvo::opcodeName(korvo::OP_SNE), "SNE");
  EXPECT_STREQ(korvo::modifierName(korvo::MOD_BA), "BA");
  EXPECT_STREQ(korvo::modeName(korvo::MODE_A_PREDECREMENT), "{");
  // 14, 15 and 21 are directives: opcodeWord has words for them, but opcodeName gives null because
  // no instruction can carry them.
  for (int none : {-1, 14, 15, 21, 22, 255}) EXPECT_EQ(korvo::opcodeName(none), nullptr) << none;
  EXPECT_EQ(korvo::modifierName(MOD_DEFAULT), nullptr);
  EXPECT_EQ(korvo::modeName(8), nullptr);
  // Every code with a row has its word, the directives' too; none beyond them.
  for (auto [code, word] : {std::pair{korvo::OP_MOV, "MOV"}, {korvo::Opcode(14), "ORG"}, {korvo::Opcode(15), "END"},
                            {korvo::OP_STP, "STP"}, {korvo::Opcode(21), "PIN"}})
    EXPECT_STREQ(korvo::opcodeWord(code), word) << int(code);
  // OPCODE_WORDS is the first code past the table. Unlike opcodeName, this function answers an
  // unknown code with an empty string, so its result can be used as text without a null check.
  for (int none : {-1, korvo::OPCODE_WORDS, 31}) EXPECT_STREQ(korvo::opcodeWord(none), "") << none;
}

// The P-space group a PIN names is the warrior's, as evaluated; built from
// instructions, as without a PIN, it has none.
TEST(Instructions, PinGroupIsReadBack) {
  korvo::Settings s;
  s.extendedDialect = 1;
  const korvo::Assembly pinned = korvo::assembleString(";assert 1\npin 3*4+1\nstp.b #1, #2\njmp -1\n", s);
  const korvo::Assembly plain = korvo::assembleString(";assert 1\nstp.b #1, #2\njmp -1\n", s);
  ASSERT_EQ(pinned.status, korvo::STATUS_OK) << pinned.diagnostics;
  ASSERT_EQ(plain.status, korvo::STATUS_OK) << plain.diagnostics;
  // The operand is an expression and is evaluated: 3*4+1 gives 13.
  EXPECT_EQ(pinned.warrior->pin(), std::optional<int32_t>(13));
  EXPECT_EQ(plain.warrior->pin(), std::nullopt);
  // PIN puts nothing into the code, so both warriors have the same two instructions and the group
  // has to be read separately.
  EXPECT_EQ(pinned.warrior->instructions(), plain.warrior->instructions());
  // buildWarrior is handed instructions and a start only, so the group does not survive the trip.
  // The local name hides the helper built within this test.
  const korvo::Assembly built = korvo::buildWarrior(pinned.warrior->instructions(), pinned.warrior->start(), s);
  ASSERT_EQ(built.status, korvo::STATUS_OK) << built.diagnostics;
  EXPECT_EQ(built.warrior->pin(), std::nullopt);
}

// What is refused, and what is only warned of, with the texts.
TEST(Instructions, RefusalsAndWarningsAreTheAssemblersForm) {
  const Instruction imp{korvo::OP_MOV, korvo::MOD_I, korvo::MODE_DIRECT, 0, korvo::MODE_DIRECT, 1};
  auto with = [](int icws88, int extended, int maxLength) {
    korvo::Settings s;
    s.icws88 = icws88;
    s.extendedDialect = extended;
    s.MAXLENGTH = maxLength;
    return s;
  };
  // No name or author is passed in these cases, hence the defaults in the text; "instructions"
  // stands where a source file's name would.
  const std::string summary = "\nSource: instructions (Unknown by Anonymous)\n";
  struct Case {
    const char* label;
    std::vector<Instruction> code;
    int32_t start;
    korvo::Settings settings;
    int status;
    std::string diagnostics;
  };
  // Instructions are counted from 1, and one instruction can yield several errors, each counted in
  // the total. Five instructions against a limit of 3 give "about 2 more". The '88 case also turns
  // the extension on, and NOP and } are refused all the same. A start outside the code and an
  // empty list are only warnings, so a warrior is still built.
  const Case cases[] = {
      {"too long", std::vector<Instruction>(5, imp), 0, with(0, 0, 3), korvo::STATUS_ASSEMBLY,
       "Error:\n        Too many instructions (about 2 more)\n" + summary + "Number of errors: 1\n\n"},
      {"codes that are none",
       {imp, {14, 8, 9, 0, -1, 0}},  // 14: the code ORG would have
       0, with(0, 0, 100), korvo::STATUS_ASSEMBLY,
       "Error in instruction 2:\n        No instruction has opcode 14\n"
       "Error in instruction 2:\n        No modifier has code 8\n"
       "Error in instruction 2:\n        No addressing mode has code 9\n"
       "Error in instruction 2:\n        No addressing mode has code -1\n" +
           summary + "Number of errors: 4\n\n"},
      {"extended without -x",
       {{korvo::OP_SNE, korvo::MOD_I, korvo::MODE_A_INDIRECT, 0, korvo::MODE_DIRECT, 1}, imp},
       0, with(0, 0, 100), korvo::STATUS_ASSEMBLY,
       "Error in instruction 1:\n        Opcode 'SNE' is of the extended dialect (-x)\n"
       "Error in instruction 1:\n        Mode '*' is of the extended dialect (-x)\n" +
           summary + "Number of errors: 2\n\n"},
      {"'88 rules",
       {{korvo::OP_MOV, korvo::MOD_I, korvo::MODE_DIRECT, 0, korvo::MODE_IMMEDIATE, 1},
        {korvo::OP_NOP, korvo::MOD_DEFAULT, korvo::MODE_DIRECT, 0, korvo::MODE_A_POSTINCREMENT, 1},
        {korvo::OP_DAT, korvo::MOD_DEFAULT, korvo::MODE_POSTINCREMENT, 0, korvo::MODE_DIRECT, 1}},
       0, with(1, 1, 100), korvo::STATUS_ASSEMBLY,
       "Error in instruction 1:\n        Invalid '88 format. Proper format: 'MOV [#$@<] [$@<]'\n"
       "Error in instruction 1:\n        Bad '88 format at token '.'\n"
       "Error in instruction 2:\n        Bad '88 format at token 'NOP'\n"
       "Error in instruction 2:\n        Bad '88 format at token '}'\n"
       "Error in instruction 3:\n        Invalid '88 format. Proper format: 'DAT [#<] [#<]'\n"
       "Error in instruction 3:\n        Bad '88 format at token '>'\n" +
           summary + "Number of errors: 6\n\n"},
      {"start outside", {imp}, -1, with(0, 0, 100), korvo::STATUS_OK,
       "Warning:\n        Execution starts from outside of the program\n" + summary + "Number of warnings: 1\n\n"},
      {"no instructions", {}, 0, with(0, 0, 100), korvo::STATUS_OK,
       "Warning:\n        No instructions\n" + summary + "Number of warnings: 1\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    korvo::Assembly b = korvo::buildWarrior(c.code, c.start, c.settings);
    EXPECT_EQ(b.status, c.status);
    // The whole text is compared, so the order of the messages and the blank lines count too.
    EXPECT_EQ(b.diagnostics, c.diagnostics);
    EXPECT_EQ(bool(b.warrior), c.status == korvo::STATUS_OK);
    if (b.warrior) {
      EXPECT_EQ(b.warrior->diagnostics(), c.diagnostics);
    }
  }
  korvo::Assembly outside = korvo::buildWarrior({imp}, -1, {});
  // The outside start is wrapped into the core and kept: -1 becomes 8000 - 1 = 7999.
  EXPECT_EQ(outside.warrior->start(), 7999);

  // Settings are checked first, with the option's text, as for a source.
  korvo::Settings bad;
  bad.CORESIZE = 0;
  // checkSettings may write settled values into its argument, so it gets a copy and bad reaches
  // buildWarrior unchanged.
  korvo::Settings checked = bad;
  const korvo::Error e = korvo::checkSettings(checked);
  ASSERT_TRUE(e);
  korvo::Assembly refused = korvo::buildWarrior({imp}, 0, bad);
  EXPECT_EQ(refused.status, korvo::STATUS_SETTINGS);
  EXPECT_EQ(refused.diagnostics, e.text);
  EXPECT_FALSE(refused.warrior);
}

}  // namespace
