#!/usr/bin/env python3
"""One-round battles of a real hill pair per second: from Python on one
thread, from Python on a thread pool, and through korvo processes (one after
the other, and as many at once as there are cores). With --rounds N, battles
of N rounds instead.

    python3 bench/python_battles.py [--build build] [--seconds 2] [--runs 5] [--rounds 1]

Run it from the top of the tree after the build; it loads build/libkorvo.so
(or what KORVO_LIBRARY names) and runs build/korvo. Prints medians of the runs
and the ratios to one korvo process after another.
"""

import argparse
import concurrent.futures
import os
import pathlib
import statistics
import subprocess
import sys
import time

TOP = pathlib.Path(__file__).resolve().parent.parent
PAIR = ("hill88/stone88.red", "hill88/blur88.red")


BATCH = 50


def rate(play, seconds):
    """Battles per second of play(count) -> count, for about `seconds`."""
    batch, done, start = BATCH, 0, time.perf_counter()
    while True:
        done += play(batch, done)
        elapsed = time.perf_counter() - start
        if elapsed >= seconds:
            return done / elapsed


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=str(TOP / "build"))
    parser.add_argument("--shared", default=str(TOP.parent / "shared"))
    parser.add_argument("--seconds", type=float, default=2.0)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--threads", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--rounds", type=int, default=1)
    args = parser.parse_args()
    global BATCH
    BATCH = max(50 // args.rounds, 5)

    build = pathlib.Path(args.build)
    os.environ.setdefault("KORVO_LIBRARY", str(build / "libkorvo.so"))
    sys.path.insert(0, str(TOP / "python"))
    import korvo

    paths = [pathlib.Path(args.shared) / "warriors" / name for name in PAIR]
    missing = [str(p) for p in paths if not p.is_file()]
    if missing:
        sys.exit("the hill pair is not here: " + ", ".join(missing))
    warriors = [korvo.assemble_file(p, rounds=args.rounds) for p in paths]
    binary = str(build / "korvo")

    def python_serial(count, first):
        for seed in range(first, first + count):
            korvo.battle(warriors, rounds=args.rounds, seed=seed)
        return count

    pool = concurrent.futures.ThreadPoolExecutor(max_workers=args.threads)

    # Each task a run of battles, as an evolver hands out its work: one future
    # per battle would time the executor more than the battles.
    def python_pool(count, first):
        starts = range(first, first + count * args.threads, count)
        list(pool.map(lambda start: python_serial(count, start), starts))
        return count * args.threads

    command = [binary, "-b", "-k", "-r", str(args.rounds), "-j", "1"] + [str(p) for p in paths]

    def process_serial(count, first):
        for _ in range(count // 5):
            subprocess.run(command, stdout=subprocess.DEVNULL, check=True)
        return count // 5

    def process_pool(count, first):
        count = max(count // 5, 1) * args.threads
        list(pool.map(lambda _: subprocess.run(command, stdout=subprocess.DEVNULL, check=True),
                      range(count)))
        return count

    cases = [("python, 1 thread", python_serial),
             ("python, %d threads" % args.threads, python_pool),
             ("korvo processes, 1 at a time", process_serial),
             ("korvo processes, %d at a time" % args.threads, process_pool)]
    medians = {}
    print("%d-round battles per second, %s vs %s, median of %d runs of %.1f s"
          % (args.rounds, warriors[0].name, warriors[1].name, args.runs, args.seconds))
    for name, play in cases:
        figures = [rate(play, args.seconds) for _ in range(args.runs)]
        medians[name] = statistics.median(figures)
    base = medians["korvo processes, 1 at a time"]
    for name, _ in cases:
        print("  %-32s %10.0f /s  %6.2fx" % (name, medians[name], medians[name] / base))
    pool.shutdown()


if __name__ == "__main__":
    main()
