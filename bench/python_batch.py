#!/usr/bin/env python3
"""What Python adds per battle to a batch: one korvo.evaluate of 1 000
candidates against 20 opponents on one thread, against the same battles
(same warriors, same seeds) played by a C++ loop of the library's Match and by
the library's evaluatePairs on one thread, both timed by
build/bench/korvo_batch_bench.

    taskset -c 3 python3 bench/python_batch.py [--build build] [--runs 5] [--rounds 1] [--candidates 1000]
        [--per-round]

Run it from the top of the tree after the build; it loads build/libkorvo.so
(or what KORVO_LIBRARY names). Pinning it to one processor puts Python and
the C++ loop on the same one. The warriors are those of
../shared/warriors/hill88 (the project's examples/ without it), drawn as
korvo_batch_bench draws them; the two score sums are compared, so a figure
for other battles is refused. Python and C++ take turns, and each figure is
the median of the runs. Then the same with warriors that die at their first
instruction: the battles cost next to nothing, and Python's part stands clear
of the noise of the rounds. With --per-round, last, what asking for the
per-round numbers costs from Python: the same korvo.evaluate with and without
per_round=True, in turns, as a multiple of the plain call (the arrays'
conversion to Python included).
"""

import argparse
import json
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

TOP = pathlib.Path(__file__).resolve().parent.parent
OPPONENTS = 20
BATCH_SEED = 2027


def population(korvo, folder, count, rounds):
    """The opponents every (n / 20)th warrior of the sorted folder, the
    candidates drawn by korvo_batch_bench's series."""
    warriors = []
    for path in sorted(folder.glob("*.red")):
        try:
            warriors.append(korvo.assemble_file(path, rounds=rounds))
        except korvo.AssemblyError:
            pass
    if not warriors:
        sys.exit("no warrior of %s assembles" % folder)
    n = len(warriors)
    opponents = [warriors[i * n // OPPONENTS] for i in range(OPPONENTS)]
    candidates, x = [], BATCH_SEED
    for _ in range(count):
        x = (x * 6364136223846793005 + 1442695040888963407) % (1 << 64)
        candidates.append(warriors[(x >> 33) % n])
    return candidates, opponents


def cpp_figures(binary, count, rounds, folder):
    """Microseconds per battle of the C++ loop and of evaluatePairs on one
    thread, and their score sums."""
    suffix = "" if rounds == 1 else "s"
    pattern = ("^(loop of Match::play: %d x %d, %d round%s|evaluatePairs: %d x %d, %d round%s, threads 1)/"
               % (count, OPPONENTS, rounds, suffix, count, OPPONENTS, rounds, suffix))
    out = subprocess.run([binary, "--candidates=%d" % count, "--runs=1", "--warriors=%s" % folder,
                          "--benchmark_filter=" + pattern,
                          "--benchmark_format=json"], check=True, capture_output=True, text=True).stdout
    figures = {}
    for entry in json.loads(out)["benchmarks"]:
        if "error_occurred" in entry and entry["error_occurred"]:
            sys.exit("korvo_batch_bench: " + entry.get("error_message", "failed"))
        kind = "loop" if entry["name"].startswith("loop") else "batch"
        figures[kind] = (entry["us/battle"], entry["score sum"])
    if set(figures) != {"loop", "batch"}:
        sys.exit("korvo_batch_bench did not time the loop and the batch")
    return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=str(TOP / "build"))
    parser.add_argument("--shared", default=str(TOP.parent / "shared"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--rounds", type=int, default=1)
    parser.add_argument("--candidates", type=int, default=1000)
    parser.add_argument("--per-round", action="store_true")
    args = parser.parse_args()

    build = pathlib.Path(args.build)
    os.environ.setdefault("KORVO_LIBRARY", str(build / "libkorvo.so"))
    sys.path.insert(0, str(TOP / "python"))
    import korvo

    binary = build / "bench" / "korvo_batch_bench"
    if not binary.is_file():
        sys.exit("%s is not built (it needs libbenchmark-dev)" % binary)
    folder = pathlib.Path(args.shared) / "warriors" / "hill88"
    if not folder.is_dir():
        print("%s is absent: the project's examples/ play instead" % folder, file=sys.stderr)
        folder = TOP / "examples"
    measure(korvo, binary, folder, args)
    # Warriors that die at their first instruction: the battles cost next to
    # nothing, so what is left is what Python and the batch add per battle,
    # clear of the machine's noise on the rounds.
    with tempfile.TemporaryDirectory() as empty:
        for k in range(3):
            (pathlib.Path(empty) / ("dies%d.red" % k)).write_text(";assert 1\ndat %d, %d\n" % (k, k))
        measure(korvo, binary, pathlib.Path(empty), args)
    if args.per_round:
        measure_counting(korvo, folder, args)


def measure(korvo, binary, folder, args):
    candidates, opponents = population(korvo, folder, args.candidates, args.rounds)
    battles = len(candidates) * len(opponents)

    python, loop, batch, beyond_loop, beyond_batch = [], [], [], [], []
    for _ in range(args.runs):
        start = time.perf_counter()
        result = korvo.evaluate(candidates, opponents, rounds=args.rounds, seed=BATCH_SEED, threads=1)
        seconds = time.perf_counter() - start
        score_sum = sum(int(s) for row in result.scores for s in row)
        figures = cpp_figures(str(binary), args.candidates, args.rounds, folder)
        for kind, (_, cpp_sum) in figures.items():
            if cpp_sum != score_sum:
                sys.exit("the C++ %s scored %d, korvo.evaluate %d: not the same battles" % (kind, cpp_sum, score_sum))
        per_battle = seconds * 1e6 / battles
        python.append(per_battle)
        loop.append(figures["loop"][0])
        batch.append(figures["batch"][0])
        beyond_loop.append(per_battle - figures["loop"][0])
        beyond_batch.append(per_battle - figures["batch"][0])

    median = statistics.median
    print("%d candidates x %d opponents of %s, %d round%s, seed %d, one thread; median of %d runs"
          % (len(candidates), len(opponents), folder, args.rounds, "" if args.rounds == 1 else "s",
             BATCH_SEED, args.runs))
    print("  %-38s %9.2f us/battle" % ("korvo.evaluate, threads=1", median(python)))
    print("  %-38s %9.2f us/battle" % ("C++ loop of Match::play", median(loop)))
    print("  %-38s %9.2f us/battle" % ("C++ evaluatePairs, threads 1", median(batch)))
    print("  %-38s %9.2f us/battle (runs: %s)" % ("Python beyond the C++ loop", median(beyond_loop),
                                                 " ".join("%.2f" % d for d in beyond_loop)))
    print("  %-38s %9.2f us/battle" % ("Python beyond evaluatePairs", median(beyond_batch)))

def measure_counting(korvo, folder, args):
    candidates, opponents = population(korvo, folder, args.candidates, args.rounds)
    battles = len(candidates) * len(opponents)
    plain, counted = [], []
    for _ in range(args.runs):
        for per_round, times in ((False, plain), (True, counted)):
            start = time.perf_counter()
            result = korvo.evaluate(candidates, opponents, rounds=args.rounds, seed=BATCH_SEED, threads=1,
                                    per_round=per_round)
            times.append((time.perf_counter() - start) * 1e6 / battles)
            if per_round and len(result.per_round.cycles) != battles:
                sys.exit("korvo.evaluate(per_round=True) did not count every battle")
    median = statistics.median
    print("%d candidates x %d opponents of %s, %d round%s, one thread; median of %d runs"
          % (len(candidates), len(opponents), folder, args.rounds, "" if args.rounds == 1 else "s", args.runs))
    print("  %-38s %9.2f us/battle" % ("korvo.evaluate", median(plain)))
    print("  %-38s %9.2f us/battle" % ("korvo.evaluate, per_round=True", median(counted)))
    print("  %-38s %9.2f times" % ("counting costs", median(counted) / median(plain)))


if __name__ == "__main__":
    main()
