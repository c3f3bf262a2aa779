// tests/sim/reference.cpp - the plain model: 64-bit arithmetic reduced with a
// true remainder, runtime switches on every code, one deque per warrior.
#include "reference.h"

#include "sim/simulate.h"

using namespace korvo::sim;

namespace reference {

StepResult step(Machine& m, int32_t pc, int32_t processCount) {
  const int64_t cs = m.coreSize;
  auto wrap = [cs](int64_t x) { return int32_t(((x % cs) + cs) % cs); };
  const Instruction ir = m.core[pc];
  const int op = ir.opcode / 8, mod = ir.opcode % 8;
  const int aMode = ir.aMode & 7, bMode = ir.bMode & 7;
  StepResult r;
  r.processCount = processCount;
  if (op > 13 || mod == 7 || aMode > 4 || bMode > 4) {
    r.outcome = OUTCOME_FATAL;
    return r;
  }
  auto operand = [&](int mode, int32_t field, int32_t& ptr, int32_t& latched) {
    if (mode == 0) {
      ptr = pc;
      latched = ir.bValue;
      return;
    }
    const int32_t p = wrap(int64_t(pc) + field);
    if (mode == 1) {
      ptr = p;
      latched = m.core[p].bValue;
      return;
    }
    if (mode == 3) m.core[p].bValue = wrap(int64_t(m.core[p].bValue) - 1);
    const int32_t pointer = m.core[p].bValue;
    ptr = wrap(int64_t(p) + pointer);
    latched = m.core[ptr].bValue;
    if (mode == 4) m.core[p].bValue = wrap(int64_t(pointer) + 1);
  };
  int32_t aPtr, aB, bPtr, bB;
  operand(aMode, ir.aValue, aPtr, aB);
  operand(bMode, ir.bValue, bPtr, bB);
  const int32_t aA = m.core[aPtr].aValue;
  Instruction& target = m.core[bPtr];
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
          const uint8_t flags = m.moveable ? source.flags : target.flags;
          target = source;
          target.flags = flags;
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
        case MOD_A: target.aValue = f(target.aValue, aA); break;
        case MOD_B: target.bValue = f(bB, aB); break;
        case MOD_AB: target.bValue = f(bB, aA); break;
        case MOD_BA: target.aValue = f(target.aValue, aB); break;
        case MOD_F:
        case MOD_I: target.aValue = f(target.aValue, aA); target.bValue = f(bB, aB); break;
        case MOD_X: target.bValue = f(bB, aA); target.aValue = f(target.aValue, aB); break;
      }
      next();
      break;
    }
    case OP_DIV:
    case OP_MOD: {
      bool dies = false;
      auto half = [&](int32_t& into, int32_t left, int32_t divisor) {
        if (divisor == 0) {
          dies = true;
          return;
        }
        into = op == OP_DIV ? left / divisor : left % divisor;
      };
      switch (mod) {
        case MOD_A: half(target.aValue, target.aValue, aA); break;
        case MOD_B: half(target.bValue, bB, aB); break;
        case MOD_AB: half(target.bValue, bB, aA); break;
        case MOD_BA: half(target.aValue, target.aValue, aB); break;
        case MOD_F:
        case MOD_I: half(target.aValue, target.aValue, aA); half(target.bValue, bB, aB); break;
        case MOD_X: half(target.aValue, target.aValue, aB); half(target.bValue, bB, aA); break;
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
      if (mod == MOD_A || mod == MOD_BA) zero = target.aValue == 0;
      else if (mod == MOD_B || mod == MOD_AB) zero = bB == 0;
      else zero = target.aValue == 0 && bB == 0;
      jump(op == OP_JMZ ? zero : !zero);
      break;
    }
    case OP_DJN:
      if (mod == MOD_A || mod == MOD_BA) {
        target.aValue = wrap(int64_t(target.aValue) - 1);
        jump(target.aValue != 0);
      } else if (mod == MOD_B || mod == MOD_AB) {
        target.bValue = wrap(int64_t(target.bValue) - 1);
        jump(bB != 1);
      } else {
        target.bValue = wrap(int64_t(target.bValue) - 1);
        target.aValue = wrap(int64_t(target.aValue) - 1);
        jump(target.aValue != 0 || bB != 1);
      }
      break;
    case OP_CMP:
    case OP_SLT: {
      const int32_t bA = target.aValue;
      auto t = [&](int32_t x, int32_t y) { return op == OP_CMP ? x == y : x < y; };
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
          if (op == OP_CMP)
            holds = holds && x.opcode == target.opcode && x.aMode == target.aMode &&
                    x.bMode == target.bMode;
          break;
        }
      }
      skip(holds);
      break;
    }
    case OP_SPL:
      r.outcome = OUTCOME_SPLIT;
      next();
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

std::vector<std::vector<int32_t>> battle(SimState& simState, const korvo::base::Settings& options) {
  const int count = options.WARRIORS;
  auto& ws = simState.warriors;
  std::vector<std::vector<int32_t>> score(count, std::vector<int32_t>(SCORE_COUNTERS, 0));
  Machine m;
  m.coreSize = options.CORESIZE;
  m.maxProcesses = options.MAXPROCESSES;
  m.moveable = true;
  seedPositions(simState, options);
  int first = 0;
  for (int round = 1; round <= options.ROUNDS; ++round) {
    placeWarriors(simState, options);
    m.core.assign(options.CORESIZE, simState.fillInstruction);
    std::vector<std::deque<int32_t>> queue(count);
    std::vector<int32_t> processes(count, 1);
    std::vector<int> circle;  // live warriors in the order of execution
    for (int k = 0; k < count; ++k) {
      const int i = (first + k) % count;
      circle.push_back(i);
      for (int32_t j = 0; j < ws[i].codeLength; ++j) m.core[ws[i].position + j] = ws[i].instructions[j];
      queue[i].push_back(int32_t(((int64_t(ws[i].position) + ws[i].offset) % m.coreSize + m.coreSize) % m.coreSize));
    }
    int64_t cycles = int64_t(count) * options.MAXCYCLES;
    size_t turn = 0;  // index into circle
    int lastDead = -1;
    while (true) {
      const int i = circle[turn];
      const int32_t pc = queue[i].front();
      queue[i].pop_front();
      const StepResult r = step(m, pc, processes[i]);
      processes[i] = r.processCount;
      for (int32_t a : r.queued) queue[i].push_back(a);
      if (r.outcome == OUTCOME_DIE && --processes[i] == 0) {
        const int n = int(circle.size());
        lastDead = i;
        if (n >= 2) ++score[i][count + n - 2];
        if (n < 3) {
          circle.erase(circle.begin() + turn);
          break;
        }
        cycles = cycles - 1 - (cycles - 1) / n;
        circle.erase(circle.begin() + turn);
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
    first = (first + 1) % count;
  }
  return score;
}

}  // namespace reference
