#!/usr/bin/env python3
"""korvo-hill against the way hill scripts play a round robin today.

A round robin of real hill warriors at the usual '88 hill settings, played by
korvo-hill with -j N, and the same pairs played by N parallel `korvo -k`
processes (one process per pair, as a hill script runs them). -f makes both
play exactly the same battles. Prints the median wall time of a few runs,
rounds per second, korvo-hill's share of the processes' time, and the speed-up
of korvo-hill -j 8 over -j 1.

    bench/hill_bench.py [--build build] [--warriors 30] [--repeat 3] [--threads 1,8] [--rounds 1,100]
"""
import argparse
import itertools
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)


def timed(command, **kwargs):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, **kwargs)
    return time.perf_counter() - start


def median_time(command, repeat, **kwargs):
    return statistics.median(timed(command, **kwargs) for _ in range(repeat))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(SOURCE, "build"))
    parser.add_argument("--warriors", type=int, default=30)
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--threads", default="1,8")
    parser.add_argument("--rounds", default="1,100")
    args = parser.parse_args()

    hill = os.path.join(args.build, "korvo-hill")
    korvo = os.path.join(args.build, "korvo")
    folder = os.path.join(SOURCE, "..", "shared", "warriors", "hill88")
    if not os.path.isdir(folder):
        print(f"skipped: {folder} is absent")
        return 0
    for program in (hill, korvo):
        if not os.access(program, os.X_OK):
            print(f"build {program} first")
            return 1
    settings = ["-@", os.path.join(SOURCE, "examples", "icws88.par"), "-f"]
    # The first warriors in name order that assemble under these settings.
    warriors = []
    for name in sorted(f for f in os.listdir(folder) if f.endswith(".red")):
        path = os.path.join(folder, name)
        check = subprocess.run([korvo, *settings, "-r", "0", "-b", path], capture_output=True)
        if check.returncode == 0:
            warriors.append(path)
        if len(warriors) == args.warriors:
            break
    pairs = list(itertools.combinations(warriors, 2))
    threads = [int(t) for t in args.threads.split(",")]
    rounds_list = [int(r) for r in args.rounds.split(",")]
    print(f"{len(warriors)} warriors, {len(pairs)} pairs, {os.cpu_count()} cores, median of {args.repeat}")
    print(f"{'rounds':>6} {'N':>3} {'korvo-hill s':>12} {'rounds/s':>10} {'korvo -k s':>11} {'rounds/s':>10} {'share':>6}")
    hill_times = {}
    for rounds in rounds_list:
        total = len(pairs) * rounds
        pair_list = "".join(f"{a}\n{b}\n" for a, b in pairs)
        for n in threads:
            t_hill = median_time([hill, *settings, "-r", str(rounds), "-j", str(n), *warriors], args.repeat)
            # One korvo process per pair, n at a time.
            t_korvo = median_time(
                ["xargs", "-d", "\n", "-n", "2", "-P", str(n), korvo, *settings, "-r", str(rounds), "-k", "-b"],
                args.repeat, input=pair_list.encode())
            hill_times[(rounds, n)] = t_hill
            print(f"{rounds:>6} {n:>3} {t_hill:>12.3f} {total / t_hill:>10.0f} {t_korvo:>11.3f} "
                  f"{total / t_korvo:>10.0f} {t_hill / t_korvo:>6.2f}")
    if 1 in threads and 8 in threads:
        for rounds in rounds_list:
            print(f"-r {rounds}: korvo-hill -j 8 is {hill_times[(rounds, 1)] / hill_times[(rounds, 8)]:.2f} "
                  f"times as fast as -j 1")
    return 0


if __name__ == "__main__":
    sys.exit(main())
