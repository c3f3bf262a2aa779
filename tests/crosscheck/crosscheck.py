#!/usr/bin/env python3
"""Plays fixed battles of players' warriors in korvo and in battle_model.py and
compares the KotH counters. Exit 77 (skipped) without the shared warriors."""
import os, subprocess, sys

HERE = os.path.dirname(os.path.abspath(__file__))

# Options and warriors of each battle; -f fixes the placement series.
BATTLES = [
    ("-r 4 -c 8000", ["hill88/acidrain.red", "hill88/bscanlive.red"]),
    ("-r 4", ["hill88/imp.red", "hill88/dwarf.red"]),
    ("-r 3 -c 10000 -p 16", ["hill88/mice.red", "ctf2023/chang1.red"]),
    ("-r 3 -c 6000", ["ctf2023/ritualsword.red", "ctf2023/rumpelstiltskin.red"]),
    ("-r 3 -c 5000 -p 64", ["hill88/agonykiller.red", "hill88/amoeba.red"]),
    ("-r 2 -c 3000 -d 200 -p 1", ["hill88/annoying.red", "hill88/antigate.red"]),
    ("-r 4 -c 4000 -p 500", ["hill88/backfire.red", "hill88/bacteria.red", "hill88/b2.red"]),
    ("-r 3 -c 3000", ["hill88/bigraidar.red", "hill88/binarybomb.red", "hill88/blanket.red",
                      "hill88/bridge.red", "hill88/bubbles.red"]),
    ("-r 2 -c 1500", sorted(["hill88/" + f for f in os.listdir(os.path.join(
        sys.argv[2], "warriors", "hill88")) if f.endswith(".red")])[:36]
     if os.path.isdir(os.path.join(sys.argv[2], "warriors", "hill88")) else []),
]


def run(cmd, cwd):
    return subprocess.run(cmd, cwd=cwd, capture_output=True, text=True, check=False)


def main():
    korvo, shared = sys.argv[1], sys.argv[2]
    base = os.path.join(shared, "warriors")
    if not os.path.isdir(base):
        print("skipped: the players' warriors are not beside the checkout (../shared/warriors): "
              + base + " is absent")
        return 77
    failures = 0
    for options, warriors in BATTLES:
        opts = options.split()
        listing = run([korvo, "-f", *opts, "-r", "0", *warriors], base)
        if listing.returncode != 0:
            print("FAIL (assembly)", options, *warriors, listing.stderr[:300])
            failures += 1
            continue
        path = os.path.join(os.environ.get("TMPDIR", "/tmp"), "crosscheck-%d.txt" % os.getpid())
        with open(path, "w") as f:
            f.write(listing.stdout)
        model = run([sys.executable, os.path.join(HERE, "battle_model.py"), *opts, path], base)
        os.unlink(path)
        real = run([korvo, "-b", "-k", "-f", *opts, *warriors], base)
        lines = real.stdout.splitlines()
        if len(warriors) > 2:  # drop the score, keep the counters
            lines = [l.split(" ", 1)[1] for l in lines]
        if model.returncode != 0 or model.stdout.splitlines() != lines:
            print("FAIL", options, *warriors)
            print("  model:", model.stdout.split("\n"), model.stderr[-300:])
            print("  korvo:", lines)
            failures += 1
        else:
            print("same", options, len(warriors), "warriors")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
