#!/usr/bin/env python3
"""A second, deliberately plain model of the battle rules, written apart from
the engine, that plays the warriors of korvo's own listings (placement with -f,
rounds, queues, every opcode) and prints the counters korvo -k reports.

Usage: battle_model.py [-s CS] [-c CYCLES] [-p PROCS] [-r ROUNDS] [-l LEN] [-d DIST] LISTING
LISTING is korvo's standard output for the same warriors with -r 0."""
import sys, re

def next_random(x):
    hi = int(x / 127773) if x >= 0 else -int(-x / 127773)
    lo = x - hi * 127773
    r = 16807 * lo - 2836 * hi
    if r < 0:
        r += 2147483647
    return r

def s32(v):
    v &= 0xffffffff
    return v - (1 << 32) if v & 0x80000000 else v

OPS = ["MOV","ADD","SUB","MUL","DIV","MOD","JMZ","JMN","DJN","CMP","SLT","SPL","DAT","JMP"]
MODS = ["A","B","AB","BA","F","X","I"]
MODES = "#$@<>"

def parse_listings(text, cs):
    warriors = []
    lines = text.split("\n")
    i = 0
    while i < len(lines):
        m = re.match(r'Program "(.*)" \(length (\d+)\) by "(.*)"$', lines[i])
        if not m:
            i += 1
            continue
        n = int(m.group(2))
        i += 2
        code, offset = [], 0
        while len(code) < n:
            ln = lines[i]; i += 1
            if ln[7:10] in ("ORG", "END") and ln[10:].strip().startswith("START"):
                continue
            label, t = ln[:6], ln[7:]
            if label.strip() == "START":
                offset = len(code)
            op = OPS.index(t[0:3]); mod = MODS.index(t[4:6].strip())
            am = MODES.index(t[7]); av = int(t[8:14]); bm = MODES.index(t[16]); bv = int(t[17:23])
            code.append([op * 8 + mod, am, bm, av % cs, bv % cs])
        warriors.append({"name": m.group(1), "code": code, "offset": offset})
    return warriors

def checksum(warriors):
    k, s = 0, 0
    for w in warriors:
        for (opc, am, bm, av, bv) in w["code"]:
            s += (opc ^ k) + (am ^ (k + 1)) + (bm ^ (k + 2)) + (av ^ (k + 3)) + (bv ^ (k + 4))
            k += 5
    return s32(s)

class Sim:
    def __init__(self, warriors, cs, cycles, procs, rounds, md):
        self.w, self.cs, self.cycles, self.procs, self.rounds, self.md = warriors, cs, cycles, procs, rounds, md
        W = len(warriors)
        for w in warriors:
            w["score"] = [0] * (2 * W)
            w["pos"] = 0
        self.seed = next_random(checksum(warriors))

    def place(self):
        W, CS, MD = len(self.w), self.cs, self.md
        if W == 1:
            return
        if W == 2:
            self.w[1]["pos"] = (self.seed % (CS - 2 * MD + 1)) + MD
            self.seed = next_random(self.seed)
            return
        if not self.place_randomly():
            self.place_spread()

    def place_randomly(self):
        W, CS, MD = len(self.w), self.cs, self.md
        i, retries, backtracks = 1, 20, 4
        while i < W:
            self.seed = next_random(self.seed)
            x = MD + (self.seed % (CS - 2 * MD + 1))
            self.w[i]["pos"] = x
            conflict = None
            for j in range(1, i):
                if abs(x - self.w[j]["pos"]) < MD:
                    conflict = j
                    break
            if conflict is None:
                i += 1
                continue
            if backtracks == 0:
                return False
            if retries == 0:
                backtracks -= 1
                i = conflict
                retries = 20
            else:
                retries -= 1
        return True

    def place_spread(self):
        W, CS, MD = len(self.w), self.cs, self.md
        lst = []
        for i in range(1, W):
            self.seed = next_random(self.seed)
            r = (self.seed & 0xffffffff) % ((CS - W * MD + 1) & 0xffffffff)
            # insertion from the end: entries >= r move up
            k = len(lst)
            lst.append(None)
            while k > 0 and lst[k - 1] >= r:
                lst[k] = lst[k - 1]
                k -= 1
            lst[k] = r
        for k in range(1, W):
            self.w[k]["pos"] = lst[k - 1] + k * MD
        for i in range(1, W):
            self.seed = next_random(self.seed)
            k = i + (self.seed % (W - i))
            self.w[i]["pos"], self.w[k]["pos"] = self.w[k]["pos"], self.w[i]["pos"]

    def run(self):
        W = len(self.w)
        first = 0
        for rnd in range(1, self.rounds + 1):
            self.round(first)
            first = (first + 1) % W

    def round(self, first):
        from collections import deque
        W, CS = len(self.w), self.cs
        self.place()
        core = [[100, 1, 1, 0, 0] for _ in range(CS)]
        for w in self.w:
            for k, ins in enumerate(w["code"]):
                core[w["pos"] + k] = list(ins)
        self.core = core
        order = [(first + k) % W for k in range(W)]
        for idx in order:
            w = self.w[idx]
            w["q"] = deque([(w["pos"] + w["offset"]) % CS])
            w["n"] = 1
        circle = order[:]  # live warriors in execution order, current at index ci
        ci = 0
        alive = W
        cycles = W * self.cycles
        while True:
            widx = circle[ci]
            w = self.w[widx]
            pc = w["q"].popleft()
            out, tgt = self.execute(pc, w)
            if out == "die":
                w["n"] -= 1
                if w["n"] == 0:
                    n = alive
                    if n >= 2:
                        w["score"][W + n - 2] += 1
                    if n < 3:
                        alive = n - 1
                        break
                    cycles = cycles - 1 - (cycles - 1) // n
                    alive = n - 1
                    del circle[ci]
                    if ci >= len(circle):
                        ci = 0
                    if cycles == 0:
                        break
                    continue
            else:
                q = w["q"]
                if out == "next":
                    q.append((pc + 1) % CS)
                elif out == "skip":
                    q.append((pc + 2) % CS)
                elif out == "jump":
                    q.append(tgt)
                elif out == "split":
                    q.append((pc + 1) % CS)
                    if w["n"] < self.procs:
                        w["n"] += 1
                        q.append(tgt)
            ci = (ci + 1) % len(circle)
            cycles -= 1
            if cycles == 0:
                break
        for w in self.w:
            if w["n"] != 0:
                w["score"][alive - 1] += 1

    def execute(self, pc, w):
        CS, core = self.cs, self.core
        opc, am, bm, av, bv = core[pc]
        def operand(mode, v):
            if mode == 0:
                return pc, bv
            p = (pc + v) % CS
            if mode == 1:
                return p, core[p][4]
            if mode == 2:
                ptr = (p + core[p][4]) % CS
                return ptr, core[ptr][4]
            if mode == 3:
                core[p][4] = (core[p][4] - 1) % CS
                ptr = (p + core[p][4]) % CS
                return ptr, core[ptr][4]
            ptr = (p + core[p][4]) % CS
            latched = core[ptr][4]
            core[p][4] = (core[p][4] + 1) % CS
            return ptr, latched
        aPtr, Ab = operand(am, av)
        bPtr, Bb = operand(bm, bv)
        op, mod = opc // 8, opc % 8
        Aa = core[aPtr][3]
        B = core[bPtr]
        if op == 0:  # MOV
            if mod == 0: B[3] = Aa
            elif mod == 1: B[4] = Ab
            elif mod == 2: B[4] = Aa
            elif mod == 3: B[3] = Ab
            elif mod == 4: B[3] = Aa; B[4] = Ab
            elif mod == 5: B[4] = Aa; B[3] = Ab
            else:
                A = core[aPtr]
                B[0], B[1], B[2], B[3], B[4] = A[0], A[1], A[2], A[3], Ab
            return "next", 0
        if op in (1, 2, 3):
            if op == 1: f = lambda x, y: (x + y) % CS
            elif op == 2: f = lambda x, y: (x - y) % CS
            else: f = lambda x, y: ((x * y) & 0xffffffff) % CS
            if mod == 0: B[3] = f(B[3], Aa)
            elif mod == 1: B[4] = f(Bb, Ab)
            elif mod == 2: B[4] = f(Bb, Aa)
            elif mod == 3: B[3] = f(B[3], Ab)
            elif mod in (4, 6): B[3] = f(B[3], Aa); B[4] = f(Bb, Ab)
            else: B[4] = f(Bb, Aa); B[3] = f(B[3], Ab)
            return "next", 0
        if op in (4, 5):
            f = (lambda x, y: x // y) if op == 4 else (lambda x, y: x % y)
            if mod == 0:
                if Aa == 0: return "die", 0
                B[3] = f(B[3], Aa)
            elif mod == 1:
                if Ab == 0: return "die", 0
                B[4] = f(Bb, Ab)
            elif mod == 2:
                if Aa == 0: return "die", 0
                B[4] = f(Bb, Aa)
            elif mod == 3:
                if Ab == 0: return "die", 0
                B[3] = f(B[3], Ab)
            elif mod in (4, 6):
                if Aa != 0: B[3] = f(B[3], Aa)
                if Ab != 0: B[4] = f(Bb, Ab)
                if Aa == 0 or Ab == 0: return "die", 0
            else:
                if Ab != 0: B[3] = f(B[3], Ab)
                if Aa != 0: B[4] = f(Bb, Aa)
                if Aa == 0 or Ab == 0: return "die", 0
            return "next", 0
        if op in (6, 7):
            if mod in (0, 3): z = B[3] == 0
            elif mod in (1, 2): z = Bb == 0
            else: z = B[3] == 0 and Bb == 0
            if op == 6: return ("jump", aPtr) if z else ("next", 0)
            if mod in (4, 5, 6): nz = B[3] != 0 or Bb != 0
            else: nz = not z
            return ("jump", aPtr) if nz else ("next", 0)
        if op == 8:
            if mod in (0, 3):
                B[3] = (B[3] - 1) % CS
                return ("jump", aPtr) if B[3] != 0 else ("next", 0)
            if mod in (1, 2):
                B[4] = (B[4] - 1) % CS
                return ("jump", aPtr) if Bb != 1 else ("next", 0)
            B[4] = (B[4] - 1) % CS
            B[3] = (B[3] - 1) % CS
            return ("jump", aPtr) if (B[3] != 0 or Bb != 1) else ("next", 0)
        if op in (9, 10):
            if op == 9: c = lambda x, y: x == y
            else: c = lambda x, y: x < y
            Ba = B[3]
            if mod == 0: r = c(Aa, Ba)
            elif mod == 1: r = c(Ab, Bb)
            elif mod == 2: r = c(Aa, Bb)
            elif mod == 3: r = c(Ab, Ba)
            elif mod == 4: r = c(Aa, Ba) and c(Ab, Bb)
            elif mod == 5: r = c(Aa, Bb) and c(Ab, Ba)
            else:
                if op == 9:
                    A = core[aPtr]
                    r = A[0] == B[0] and A[1] == B[1] and A[2] == B[2] and Aa == Ba and Ab == Bb
                else:
                    r = c(Aa, Ba) and c(Ab, Bb)
            return ("skip", 0) if r else ("next", 0)
        if op == 11: return "split", aPtr
        if op == 12: return "die", 0
        if op == 13: return "jump", aPtr
        raise RuntimeError("fatal")

def main():
    args = sys.argv[1:]
    opts = {"-s": 8000, "-c": 80000, "-p": 8000, "-r": 1, "-l": 100, "-d": 0}
    while args and args[0] in opts:
        opts[args[0]] = int(args[1]); args = args[2:]
    text = open(args[0]).read()
    cs = opts["-s"]
    ws = parse_listings(text, cs)
    md = opts["-d"] or opts["-l"]
    sim = Sim(ws, cs, opts["-c"], opts["-p"], opts["-r"], md)
    sim.run()
    W = len(ws)
    for w in ws:
        sc = w["score"]
        if W == 2:
            print(sc[0], sc[1])
        else:
            print(" ".join(str(x) for x in sc[:W]), sum(sc[W:2 * W - 1]))

main()
