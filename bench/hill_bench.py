#!/usr/bin/env python3
"""korvo-hill against the way hill scripts play a round robin today.

A round robin of real hill warriors at the usual '88 hill settings, played by
korvo-hill with -j N, and the same pairs played by N parallel `korvo -k`
processes (one process per pair, as a hill script runs them). -f makes both
play exactly the same battles. Prints the median wall time of a few runs,
rounds per second, korvo-hill's share of the processes' time, and the speed-up
of korvo-hill -j 8 over -j 1.

    bench/hill_bench.py [--build build] [--warriors 30] [--repeat 3] [--threads 1,8] [--rounds 1,100]

With --kept, a kept hill served by `korvo-hill serve` instead: a standing hill
of 20 hill88 warriors at -r 100, then challenges by the next warriors, each
timed from its POST to the status that has it (its submission's state no
longer queued, and the hill's answer updated); while each challenge runs,
--clients threads fetch the ranking page over and over, and the pages served
per second are counted, beside the same count with no challenge running.
Prints the medians and the load.

    bench/hill_bench.py --kept [--build build] [--challenges 5] [--clients 8] [-j 0]
"""
import argparse
import http.client
import itertools
import json
import os
import re
import select
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)


def timed(command, **kwargs):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, **kwargs)
    return time.perf_counter() - start


def median_time(command, repeat, **kwargs):
    return statistics.median(timed(command, **kwargs) for _ in range(repeat))


class Served:
    """korvo-hill serve on 127.0.0.1 at a port it picks."""

    def __init__(self, hill, store, threads):
        self.proc = subprocess.Popen([hill, "serve", store, "--listen", "127.0.0.1:0", "-j", str(threads),
                                      "--requests-per-minute", "1000000", "--submissions-per-minute", "1000"],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        ready, _, _ = select.select([self.proc.stdout], [], [], 30)
        line = self.proc.stdout.readline().decode() if ready else ""
        m = re.match(r"korvo-hill: serving on http://127\.0\.0\.1:(\d+)/$", line.strip())
        if not m:
            self.proc.kill()
            raise SystemExit("the server did not start: %r" % line)
        self.port = int(m.group(1))

    def ask(self, method, path, body=None):
        c = http.client.HTTPConnection("127.0.0.1", self.port, timeout=120)
        try:
            c.request(method, path, body=body, headers={"Content-Type": "text/plain"} if body else {})
            r = c.getresponse()
            return r.status, r.read()
        finally:
            c.close()

    def close(self):
        self.proc.send_signal(signal.SIGTERM)
        self.proc.wait(timeout=60)


def pages_while(server, clients, running):
    """Ranking pages fetched by `clients` threads while running() holds:
    (pages, seconds, failures)."""
    counts, failures = [0] * clients, [0] * clients
    stop = threading.Event()

    def client(i):
        while not stop.is_set():
            status, _ = server.ask("GET", "/hill/h88")
            if status == 200:
                counts[i] += 1
            else:
                failures[i] += 1

    threads = [threading.Thread(target=client, args=(i,)) for i in range(clients)]
    start = time.perf_counter()
    for t in threads:
        t.start()
    while running():
        time.sleep(0.005)
    stop.set()
    for t in threads:
        t.join()
    return sum(counts), time.perf_counter() - start, sum(failures)


def kept(args):
    hill = os.path.join(args.build, "korvo-hill")
    folder = os.path.join(SOURCE, "..", "shared", "warriors", "hill88")
    if not os.path.isdir(folder):
        print(f"skipped: {folder} is absent")
        return 0
    if not os.access(hill, os.X_OK):
        print(f"build {hill} first")
        return 1
    files = [os.path.join(folder, f) for f in sorted(os.listdir(folder)) if f.endswith(".red")]
    with tempfile.TemporaryDirectory() as work:
        store = os.path.join(work, "bench.db")
        subprocess.run([hill, "create", store, "h88", "--size", "20", "-r", "100", "--seed", "2027"], check=True,
                       stdout=subprocess.DEVNULL)
        # The standing hill: warriors in name order until 20 are members.
        used = 0
        while used < len(files):
            subprocess.run([hill, "submit", store, "--hill", "h88", "-j", str(args.j), files[used]],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            used += 1
            status = json.loads(subprocess.run([hill, "status", store, "h88", "--json"], check=True,
                                               capture_output=True).stdout)
            if len(status["members"]) == 20:
                break
        server = Served(hill, store, args.j)
        try:
            idle = pages_while(server, args.clients, (lambda end: lambda: time.perf_counter() < end)(
                time.perf_counter() + 3))
            challenge_times, busy = [], []
            while len(challenge_times) < args.challenges and used < len(files):
                with open(files[used], "rb") as f:
                    source = f.read()
                used += 1
                start = time.perf_counter()
                status, body = server.ask("POST", "/api/hill/h88", source)
                if status != 202:
                    continue  # refused (the same code or name as a member): not a challenge
                number = json.loads(body)["submission"]
                done = {}

                def waiting():
                    state = json.loads(server.ask("GET", "/api/submission/%d" % number)[1])["state"]
                    if state == "queued":
                        return True
                    done["at"] = time.perf_counter()
                    return False
                # The poll itself runs beside the page fetchers.
                pages, seconds, failures = pages_while(server, args.clients, waiting)
                members = json.loads(server.ask("GET", "/api/hill/h88")[1])["members"]
                events = json.loads(server.ask("GET", "/api/hill/h88/history")[1])["events"]
                assert len(members) == 20 and events[-1]["kind"] == "challenge", "the status was not updated"
                challenge_times.append(done["at"] - start)
                busy.append((pages, seconds, failures))
                print(f"challenge by {os.path.basename(files[used - 1])}: {done['at'] - start:.3f} s, "
                      f"{pages / seconds:.0f} pages/s meanwhile ({failures} failed)", flush=True)
        finally:
            server.close()
    load = open("/proc/loadavg").read().split()[:3] if os.path.exists("/proc/loadavg") else ["?"] * 3
    print(f"{os.cpu_count()} cores, -j {args.j}, {args.clients} page clients, load {' '.join(load)}")
    print(f"no challenge running: {idle[0] / idle[1]:.0f} pages/s ({idle[2]} failed)")
    if challenge_times:
        print(f"challenge against 20 at -r 100, POST to updated status: median {statistics.median(challenge_times):.3f} s "
              f"of {len(challenge_times)} (min {min(challenge_times):.3f}, max {max(challenge_times):.3f})")
        print(f"pages while a challenge runs: median {statistics.median(p / s for p, s, _ in busy):.0f} pages/s")
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kept", action="store_true")
    parser.add_argument("--challenges", type=int, default=5)
    parser.add_argument("--clients", type=int, default=8)
    parser.add_argument("-j", type=int, default=0)
    parser.add_argument("--build", default=os.path.join(SOURCE, "build"))
    parser.add_argument("--warriors", type=int, default=30)
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--threads", default="1,8")
    parser.add_argument("--rounds", default="1,100")
    args = parser.parse_args()
    if args.kept:
        return kept(args)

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
