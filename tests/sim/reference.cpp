// tests/sim/reference.cpp - the plain model: 64-bit arithmetic reduced with a
// true remainder, runtime switches on every code, one deque per warrior.
#include "reference.h"

#include <map>

#include "sim/simulate.h"

using namespace korvo::sim;

namespace reference {

// Executes the one instruction at pc, changing the core and P-space in place. The caller keeps the
// process queue: it pops pc beforehand and appends r.queued afterwards. The returned count grows
// on a split but is not lowered on death; play does that.
StepResult step(Machine& m, int32_t pc, int32_t processCount) {
  const int64_t cs = m.coreSize;
  // The remainder of a negative number is negative in C++, hence the second step: in a core of 10,
  // -1 gives -1, then 9.
  auto wrap = [cs](int64_t x) { return int32_t(((x % cs) + cs) % cs); };
  // A copy, so operand evaluation that decrements or increments this very cell cannot change the
  // instruction being executed.
  const Instruction ir = m.core[pc];
  const int op = ir.opcode / 8, mod = ir.opcode % 8;
  const int aMode = ir.aMode & 7, bMode = ir.bMode & 7;
  StepResult r;
  r.processCount = processCount;
  const bool extended = op >= OP_SEQ && op <= OP_STP;
  if ((op > OP_JMP && !extended) || mod == 7) {
    r.outcome = OUTCOME_FATAL;
    return r;
  }
  // Modes 2..4 point through the B-number of the cell at p, 5..7 through its
  // A-number; both numbers of the operand's cell are latched at once.
  auto operand = [&](int mode, int32_t field, int32_t& ptr, int32_t& latchedA, int32_t& latchedB) {
    if (mode == 0) {
      ptr = pc;
      latchedA = ir.aValue;
      latchedB = ir.bValue;
      return;
    }
    const int32_t p = wrap(int64_t(pc) + field);
    if (mode == 1) {
      ptr = p;
      latchedA = m.core[ptr].aValue;
      latchedB = m.core[ptr].bValue;
      return;
    }
    int32_t& pointerField = mode <= 4 ? m.core[p].bValue : m.core[p].aValue;
    // The decrement is stored before the pointer is followed, so numbers latched from this same
    // cell already show it.
    if (mode == 3 || mode == 6) pointerField = wrap(int64_t(pointerField) - 1);
    const int32_t pointer = pointerField;
    ptr = wrap(int64_t(p) + pointer);
    latchedA = m.core[ptr].aValue;
    latchedB = m.core[ptr].bValue;
    // Increment only after latching. With a core of 10, p = 3 and a pointer of 2, the operand is
    // cell 5 and the pointer becomes 3; if the pointer is 0, the operand is p itself and its old
    // number is latched.
    if (mode == 4 || mode == 7) pointerField = wrap(int64_t(pointer) + 1);
  };
  int32_t aPtr, aA, aB, bPtr, bA, bB;
  // A is finished before B starts, so the B operand sees any pointer the A operand changed.
  operand(aMode, ir.aValue, aPtr, aA, aB);
  operand(bMode, ir.bValue, bPtr, bA, bB);
  Instruction& target = m.core[bPtr];
  // Without P-space the size of 1 reduces every index to 0, the one index STP does not write.
  const int32_t pspaceSize = m.pspace ? int32_t(m.pspace->size()) : 1;
  auto next = [&] { r.queued.push_back(wrap(int64_t(pc) + 1)); };
  auto jump = [&](bool taken) {
    if (taken) {
      r.outcome = OUTCOME_JUMP;
      r.queued.push_back(aPtr);
    } else {
      next();
    }
  };
  auto skip = [&](bool taken) {
    if (taken) {
      r.outcome = OUTCOME_SKIP;
      r.queued.push_back(wrap(int64_t(pc) + 2));
    } else {
      next();
    }
  };
  switch (op) {
    case OP_MOV:
      switch (mod) {
        case MOD_A: target.aValue = aA; break;
        case MOD_B: target.bValue = aB; break;
        case MOD_AB: target.bValue = aA; break;
        case MOD_BA: target.aValue = aB; break;
        case MOD_F: target.aValue = aA; target.bValue = aB; break;
        case MOD_X: target.bValue = aA; target.aValue = aB; break;
        case MOD_I: {
          const Instruction source = m.core[aPtr];
          // With moveable set the flags travel with the instruction; otherwise the overwritten
          // cell keeps its own.
          const uint8_t flags = m.moveable ? source.flags : target.flags;
          target = source;
          target.flags = flags;
          // The B operand may have changed the source cell after A was latched, so the latched
          // numbers replace the copied ones.
          target.aValue = aA;
          target.bValue = aB;
          break;
        }
      }
      next();
      break;
    case OP_ADD:
    case OP_SUB:
    case OP_MUL: {
      auto f = [&](int32_t x, int32_t y) -> int32_t {
        if (op == OP_ADD) return wrap(int64_t(x) + y);
        if (op == OP_SUB) return wrap(int64_t(x) - y);
        return int32_t((uint32_t(x) * uint32_t(y)) % uint32_t(cs));
      };
      switch (mod) {
        case MOD_A: target.aValue = f(bA, aA); break;
        case MOD_B: target.bValue = f(bB, aB); break;
        case MOD_AB: target.bValue = f(bB, aA); break;
        case MOD_BA: target.aValue = f(bA, aB); break;
        case MOD_F:
        case MOD_I: target.aValue = f(bA, aA); target.bValue = f(bB, aB); break;
        case MOD_X: target.bValue = f(bB, aA); target.aValue = f(bA, aB); break;
      }
      next();
      break;
    }
    case OP_DIV:
    case OP_MOD: {
      bool dies = false;
      // A zero divisor leaves its own half untouched, but the other half is still written. DIV.F
      // with 0 and 3 on 7 and 9 leaves 7, stores 3 and kills the process.
      auto half = [&](int32_t& into, int32_t left, int32_t divisor) {
        if (divisor == 0) {
          dies = true;
          return;
        }
        into = op == OP_DIV ? left / divisor : left % divisor;
      };
      switch (mod) {
        case MOD_A: half(target.aValue, bA, aA); break;
        case MOD_B: half(target.bValue, bB, aB); break;
        case MOD_AB: half(target.bValue, bB, aA); break;
        case MOD_BA: half(target.aValue, bA, aB); break;
        case MOD_F:
        case MOD_I: half(target.aValue, bA, aA); half(target.bValue, bB, aB); break;
        case MOD_X: half(target.aValue, bA, aB); half(target.bValue, bB, aA); break;
      }
      if (dies)
        r.outcome = OUTCOME_DIE;
      else
        next();
      break;
    }
    case OP_JMZ:
    case OP_JMN: {
      bool zero;
      if (mod == MOD_A || mod == MOD_BA) zero = bA == 0;
      else if (mod == MOD_B || mod == MOD_AB) zero = bB == 0;
      else zero = bA == 0 && bB == 0;
      jump(op == OP_JMZ ? zero : !zero);
      break;
    }
    case OP_DJN: {
      // Jump unless the latched number is 1; in a one-cell core every number
      // is 0 and DJN.A and DJN.BA fall through, as they always did.
      const bool aNotOne = cs == 1 ? false : bA != 1;
      if (mod == MOD_A || mod == MOD_BA) {
        target.aValue = wrap(int64_t(target.aValue) - 1);
        jump(aNotOne);
      } else if (mod == MOD_B || mod == MOD_AB) {
        // The cell's present number is decremented, while the jump tests the latched one. They
        // differ when a post-increment hit this same cell: latched 0, stored 1, back to 0, and the
        // jump is taken.
        target.bValue = wrap(int64_t(target.bValue) - 1);
        jump(bB != 1);
      } else {
        target.bValue = wrap(int64_t(target.bValue) - 1);
        target.aValue = wrap(int64_t(target.aValue) - 1);
        jump(aNotOne || bB != 1);
      }
      break;
    }
    case OP_CMP:
    case OP_SEQ:
    case OP_SNE:
    case OP_SLT: {
      // SNE uses equality too and negates the combined result, so SNE.F skips when either pair
      // differs.
      auto t = [&](int32_t x, int32_t y) { return op == OP_SLT ? x < y : x == y; };
      bool holds = false;
      switch (mod) {
        case MOD_A: holds = t(aA, bA); break;
        case MOD_B: holds = t(aB, bB); break;
        case MOD_AB: holds = t(aA, bB); break;
        case MOD_BA: holds = t(aB, bA); break;
        case MOD_F: holds = t(aA, bA) && t(aB, bB); break;
        case MOD_X: holds = t(aA, bB) && t(aB, bA); break;
        case MOD_I: {
          const Instruction& x = m.core[aPtr];
          holds = t(aA, bA) && t(aB, bB);
          // SLT.I compares only the numbers, like SLT.F; the others also need equal opcode and
          // modes. Flags are not compared.
          if (op != OP_SLT)
            holds = holds && x.opcode == target.opcode && x.aMode == target.aMode &&
                    x.bMode == target.bMode;
          break;
        }
      }
      skip(op == OP_SNE ? !holds : holds);
      break;
    }
    case OP_NOP:
      next();
      break;
    case OP_LDP: {
      int32_t index = mod == MOD_A || mod == MOD_AB ? aA : aB;
      index %= pspaceSize;
      const int32_t value = index == 0 ? m.lastResult : m.pspace ? (*m.pspace)[size_t(index)] : 0;
      if (mod == MOD_A || mod == MOD_BA)
        target.aValue = value;
      else
        target.bValue = value;
      next();
      break;
    }
    case OP_STP: {
      int32_t value = 0, index = 0;
      switch (mod) {
        case MOD_A: value = aA; index = bA; break;
        case MOD_AB: value = aA; index = bB; break;
        case MOD_BA: value = aB; index = bA; break;
        default: value = aB; index = bB; break;  // B, and F, X, I read as B
      }
      index %= pspaceSize;
      // A store to index 0 is dropped, so programs cannot overwrite their last result.
      if (index != 0 && m.pspace) (*m.pspace)[size_t(index)] = value;
      next();
      break;
    }
    case OP_SPL:
      r.outcome = OUTCOME_SPLIT;
      next();
      // The following instruction is queued ahead of the new process. At the limit only that one
      // is queued, yet the outcome is still a split.
      if (r.processCount < m.maxProcesses) {
        ++r.processCount;
        r.queued.push_back(aPtr);
      }
      break;
    case OP_DAT:
      r.outcome = OUTCOME_DIE;
      break;
    case OP_JMP:
      jump(true);
      break;
  }
  return r;
}

BattleResult play(SimState& simState, const korvo::base::Settings& options) {
  const int count = options.WARRIORS;
  auto& ws = simState.warriors;
  BattleResult result;
  std::vector<std::vector<int32_t>>& score = result.score;
  score.assign(count, std::vector<int32_t>(SCORE_COUNTERS, 0));
  // P-space: one per PIN value, one per warrior without PIN; every number starts at 0.
  const bool extension = options.extensionOn();
  // Map entries keep their address when others are added, so the pointers in pspaceOf stay valid.
  // Warriors with equal PINs point to the same cells.
  std::map<int32_t, std::vector<int32_t>> byPin;
  std::vector<std::vector<int32_t>> own(count);
  std::vector<std::vector<int32_t>*> pspaceOf(count, nullptr);
  std::vector<int32_t> lastResult(count, options.CORESIZE - 1);
  for (int i = 0; i < count && extension; ++i) {
    std::vector<int32_t>& cells = ws[i].pin ? byPin[*ws[i].pin] : own[i];
    cells.assign(size_t(options.PSPACESIZE), 0);
    pspaceOf[i] = &cells;
  }
  Machine m;
  m.coreSize = options.CORESIZE;
  m.maxProcesses = options.MAXPROCESSES;
  m.moveable = true;
  seedPositions(simState, options);
  int first = 0;
  for (int round = 1; round <= options.ROUNDS; ++round) {
    placeWarriors(simState, options);
    // A fresh core each round; only P-space, last results, scores and the rotation carry over.
    m.core.assign(options.CORESIZE, simState.fillInstruction);
    std::vector<std::deque<int32_t>> queue(count);
    std::vector<int32_t> processes(count, 1);
    std::vector<int> circle;  // live warriors in the order of execution
    for (int k = 0; k < count; ++k) {
      // With three warriors and first = 1 the order is 1, 2, 0.
      const int i = (first + k) % count;
      circle.push_back(i);
      for (int32_t j = 0; j < ws[i].codeLength; ++j) m.core[ws[i].position + j] = ws[i].instructions[j];
      queue[i].push_back(int32_t(((int64_t(ws[i].position) + ws[i].offset) % m.coreSize + m.coreSize) % m.coreSize));
    }
    // Counts single turns of all warriors together and must start above 0, because the loop stops
    // on exactly 0.
    int64_t cycles = int64_t(count) * options.MAXCYCLES;
    size_t turn = 0;  // index into circle
    int lastDead = -1;
    while (true) {
      const int i = circle[turn];
      // For defined opcodes the queue holds as many addresses as processes[i], so a warrior in the
      // circle has one to take.
      const int32_t pc = queue[i].front();
      queue[i].pop_front();
      m.pspace = pspaceOf[i];
      m.lastResult = lastResult[i];
      const StepResult r = step(m, pc, processes[i]);
      processes[i] = r.processCount;
      for (int32_t a : r.queued) queue[i].push_back(a);
      if (r.outcome == OUTCOME_DIE && --processes[i] == 0) {
        const int n = int(circle.size());
        lastDead = i;
        // Deaths are counted by how many were alive: with three warriors, index 4 for dying among
        // three and 3 among two. A lone warrior's death counts nowhere.
        if (n >= 2) ++score[i][count + n - 2];
        if (n < 3) {
          circle.erase(circle.begin() + turn);
          break;
        }
        // Takes off this turn and the dead warrior's share of the rest: 300 turns among three
        // become 299 - 99 = 200.
        cycles = cycles - 1 - (cycles - 1) / n;
        circle.erase(circle.begin() + turn);
        // Erasing moves the next warrior into this index, so turn only changes when the last in
        // the circle died.
        if (turn == circle.size()) turn = 0;
        if (cycles == 0) break;
        continue;
      }
      turn = (turn + 1) % circle.size();
      if (--cycles == 0) break;
    }
    (void)lastDead;
    const int alive = int(circle.size());
    for (int i = 0; i < count; ++i)
      if (processes[i] != 0) ++score[i][alive - 1];
    result.scoreAfterRound.push_back(score);
    if (extension) {
      // LDP reads this at index 0 in the next round: 0 for the dead, the number of survivors for
      // the living.
      for (int i = 0; i < count; ++i) lastResult[i] = processes[i] == 0 ? 0 : alive;
      result.lastResults.push_back(lastResult);
    }
    first = (first + 1) % count;
  }
  for (int i = 0; i < count && extension; ++i) result.pspaces.push_back(*pspaceOf[i]);
  return result;
}

std::vector<std::vector<int32_t>> battle(SimState& simState, const korvo::base::Settings& options) {
  return play(simState, options).score;
}

}  // namespace reference
