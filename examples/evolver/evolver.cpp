// evolver.cpp - the loop of an evolver on korvo's library: one candidate at a
// time against a fixed set of opponents, each judged by many 1-round battles.
// A candidate is a list of instructions, mutated as data and built into a
// warrior without source text; the opponents are assembled once; the battles
// reuse one Match, so they allocate nothing after the first.
//
//   evolver [-g generations] [-b battles per opponent] [-s seed] opponent.red...
//
// Prints the number of battles played, the best candidate's score and its
// source (which korvo assembles into the same warrior).
#include <korvo/korvo.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Park and Miller's generator: small, and the same everywhere.
struct Random {
  uint32_t state;
  uint32_t next(uint32_t below) {
    state = uint32_t(uint64_t(state) * 48271 % 2147483647);
    return state % below;
  }
};

std::string lower(const char* word) {
  std::string s = word;
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The candidate's values stay small signed numbers; buildWarrior reduces
// them modulo the core size as the assembler reduces an operand.
std::string source(const std::vector<korvo::Instruction>& code) {
  std::string text = ";name candidate\n;assert 1\n";
  char line[96];
  for (const korvo::Instruction& l : code) {
    std::snprintf(line, sizeof line, "%s.%s %s%d, %s%d\n", lower(korvo::opcodeName(l.opcode)).c_str(),
                  lower(korvo::modifierName(l.modifier)).c_str(), korvo::modeName(l.aMode), int(l.aValue),
                  korvo::modeName(l.bMode), int(l.bValue));
    text += line;
  }
  return text;
}

void mutate(std::vector<korvo::Instruction>& code, Random& random) {
  korvo::Instruction& l = code[random.next(uint32_t(code.size()))];
  switch (random.next(4)) {
    case 0: l.opcode = int32_t(random.next(14)); break;  // korvo::OP_MOV .. OP_JMP
    case 1: l.modifier = int32_t(random.next(7)); break;  // korvo::MOD_A .. MOD_I
    case 2: (random.next(2) ? l.aMode : l.bMode) = int32_t(random.next(5)); break;  // '#' .. '>'
    default: (random.next(2) ? l.aValue : l.bValue) = int32_t(random.next(201)) - 100; break;
  }
}

}  // namespace

int main(int argc, char** argv) {
  int generations = 100, perOpponent = 10;
  uint32_t seed = 1;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (i + 1 < argc && std::strcmp(argv[i], "-g") == 0) generations = std::atoi(argv[++i]);
    else if (i + 1 < argc && std::strcmp(argv[i], "-b") == 0) perOpponent = std::atoi(argv[++i]);
    else if (i + 1 < argc && std::strcmp(argv[i], "-s") == 0) seed = uint32_t(std::strtoul(argv[++i], nullptr, 10));
    else files.push_back(argv[i]);
  }
  if (files.empty() || generations < 1 || perOpponent < 1) {
    std::fputs("usage: evolver [-g generations] [-b battles] [-s seed] opponent.red...\n", stderr);
    return 2;
  }

  korvo::Settings settings;  // korvo's defaults, two warriors, one round
  if (korvo::Error e = korvo::checkSettings(settings)) {
    std::fputs(e.text.c_str(), stderr);
    return e.status;
  }
  std::vector<korvo::Warrior> opponents;
  for (const std::string& file : files) {
    korvo::Assembly a = korvo::assembleFile(file, settings);
    if (!a.warrior) {
      std::fputs(a.diagnostics.c_str(), stderr);
      return a.status;
    }
    opponents.push_back(*a.warrior);
  }

  Random random{seed == 0 ? 1 : seed};
  // A dwarf: add.ab #4, $3 / mov.i $2, @2 / jmp.b $-2, $0 / dat.f #0, #0
  std::vector<korvo::Instruction> best = {
      {korvo::OP_ADD, korvo::MOD_AB, korvo::MODE_IMMEDIATE, 4, korvo::MODE_DIRECT, 3},
      {korvo::OP_MOV, korvo::MOD_I, korvo::MODE_DIRECT, 2, korvo::MODE_INDIRECT, 2},
      {korvo::OP_JMP, korvo::MOD_B, korvo::MODE_DIRECT, -2, korvo::MODE_DIRECT, 0},
      {korvo::OP_DAT, korvo::MOD_F, korvo::MODE_IMMEDIATE, 0, korvo::MODE_IMMEDIATE, 0}};
  int64_t bestScore = -1, battles = 0;
  korvo::Match match;
  std::vector<korvo::Warrior> pair(2, opponents[0]);
  for (int g = 0; g < generations; ++g) {
    std::vector<korvo::Instruction> candidate = best;
    if (g > 0) mutate(candidate, random);
    korvo::Assembly a = korvo::buildWarrior(candidate, 0, settings, "candidate");
    if (!a.warrior) continue;  // a candidate the assembler would refuse is dropped
    pair[0] = *a.warrior;
    int64_t score = 0;
    for (const korvo::Warrior& opponent : opponents) {
      pair[1] = opponent;
      for (int k = 0; k < perOpponent; ++k) {
        korvo::PlayOptions how;
        how.seed = int32_t(random.next(2147483646) + 1);
        const korvo::MatchResult r = match.play(pair, settings, how);
        if (r.status != korvo::STATUS_OK) {
          std::fputs(r.error.c_str(), stderr);
          return r.status;
        }
        ++battles;
        score += 3 * r.wins(0) + r.ties(0);
      }
    }
    if (score >= bestScore) {
      bestScore = score;
      best = candidate;
    }
  }
  std::printf("battles %lld\nbest score %lld of %lld\n%s", static_cast<long long>(battles),
              static_cast<long long>(bestScore), static_cast<long long>(3) * perOpponent * int64_t(opponents.size()),
              source(best).c_str());
  return 0;
}
