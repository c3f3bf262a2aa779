"""korvo.evaluate and evaluate_battles: every entry is korvo.battle of its
warriors with the entry's derived seed whatever the number of threads, with
the fixed series what `korvo -f -k` prints; Ctrl-C stops a batch early;
warriors and results travel to other processes."""

import concurrent.futures
import os
import pickle
import signal
import threading
import time
import unittest

import korvo
import support

CANDIDATES = ["hill88/dwarf.red", "hill88/mice.red", "hill88/tiedie.red", "hill88/impring.red"]
OPPONENTS = ["hill88/vampire.red", "hill88/stone88.red", "hill88/flashpaper.red"]
# Two sets of settings: korvo's defaults, and few processes, short rounds, far apart.
SETTINGS = [dict(rounds=5), dict(rounds=7, maxprocesses=64, maxcycles=8000, mindistance=400)]
THREADS = (1, 2, 8, 0)


def load(files, **settings):
    return [korvo.assemble_file(support.real_warrior(f), **settings) for f in files]


def rows(array):
    return [list(map(int, row)) for row in array]


class Pairs(unittest.TestCase):
    def test_entries_are_battles_with_the_derived_seeds(self):
        for settings in SETTINGS:
            with self.subTest(settings=settings):
                assembly = {k: v for k, v in settings.items()}
                candidates, opponents = load(CANDIDATES, **assembly), load(OPPONENTS, **assembly)
                results = [korvo.evaluate(candidates, opponents, seed=2024, threads=t, numpy=False,
                                          **settings) for t in THREADS]
                for r in results[1:]:
                    self.assertEqual(r, results[0])
                r = results[0]
                self.assertEqual((r.battles, r.played), (12, 12))
                for c, candidate in enumerate(candidates):
                    for o, opponent in enumerate(opponents):
                        b = korvo.battle([candidate, opponent],
                                         seed=korvo.pair_seed(2024, c * len(opponents) + o),
                                         **settings)
                        self.assertEqual((r.wins[c][o], r.losses[c][o], r.ties[c][o]),
                                         (b.wins[0], b.losses[0], b.ties[0]))
                        self.assertEqual(r.scores[c][o], 3 * b.wins[0] + b.ties[0])
                        self.assertEqual(r.rounds[c][o], settings["rounds"])

    def test_fixed_series_is_what_korvo_prints(self):
        candidates, opponents = load(CANDIDATES[:2]), load(OPPONENTS[:2])
        r = korvo.evaluate(candidates, opponents, rounds=9, fixed_series=True, numpy=False)
        for c, cfile in enumerate(CANDIDATES[:2]):
            for o, ofile in enumerate(OPPONENTS[:2]):
                status, out, err = support.run_korvo(
                    ["-b", "-k", "-f", "-r", 9, support.real_warrior(cfile),
                     support.real_warrior(ofile)])
                self.assertEqual(status, 0, err)
                self.assertEqual(out, "%d %d\n%d %d\n" % (r.wins[c][o], r.ties[c][o],
                                                        r.losses[c][o], r.ties[c][o]))
        # The formula is korvo's -=.
        scored = korvo.evaluate(candidates, opponents, rounds=9, fixed_series=True,
                                formula="W*10-S", numpy=False)
        self.assertEqual(scored.scores, [[19 * w + 18 * t for w, t in zip(wr, tr)]
                                         for wr, tr in zip(r.wins, r.ties)])

    def test_round_robin_and_battles_of_many(self):
        warriors = load(CANDIDATES + OPPONENTS[:1])
        r = korvo.evaluate(warriors, rounds=4, seed=9, threads=3, numpy=False)
        n = len(warriors)
        for i in range(n):
            self.assertEqual(r.rounds[i][i], 0)
            for j in range(i + 1, n):
                b = korvo.battle([warriors[i], warriors[j]], rounds=4,
                                 seed=korvo.pair_seed(9, i * n + j))
                self.assertEqual((r.wins[i][j], r.wins[j][i], r.ties[j][i]),
                                 (b.wins[0], b.wins[1], b.ties[1]))
        three = [load(CANDIDATES[:3], warriors=3), load(OPPONENTS, warriors=3)]
        m = korvo.evaluate_battles(three, rounds=6, seed=3, threads=2, numpy=False)
        self.assertEqual(m, korvo.evaluate_battles(three, rounds=6, seed=3, threads=1, numpy=False))
        for index, battle in enumerate(three):
            b = korvo.battle(battle, rounds=6, seed=korvo.pair_seed(3, index))
            self.assertEqual((m.wins[index], m.losses[index], m.ties[index]),
                             (list(b.wins), list(b.losses), list(b.ties)))

    def test_numpy_arrays_when_numpy_is_there(self):
        warriors = load(CANDIDATES[:2])
        plain = korvo.evaluate(warriors, warriors, rounds=3, seed=1, numpy=False)
        self.assertIsInstance(plain.wins, list)
        try:
            import numpy
        except ImportError:
            self.skipTest("numpy is not installed (Debian python3-numpy): lists only")
        arrays = korvo.evaluate(warriors, warriors, rounds=3, seed=1)
        self.assertIsInstance(arrays.wins, numpy.ndarray)
        self.assertEqual(arrays.wins.dtype, numpy.int32)
        self.assertEqual(arrays.scores.shape, (2, 2))
        for name in ("wins", "losses", "ties", "scores", "rounds"):
            self.assertEqual(rows(getattr(arrays, name)), getattr(plain, name))

    def test_refusals_are_korvos_texts(self):
        imp = korvo.assemble_file(support.EXAMPLES / "imp.red")
        status, _, err = support.run_korvo(["-s", 0, support.EXAMPLES / "imp.red"])
        with self.assertRaises(ValueError) as refused:
            korvo.evaluate([imp], [imp], coresize=0)
        self.assertEqual(str(refused.exception), support.refusal(err))
        with self.assertRaises(ValueError) as bad_formula:
            korvo.evaluate([imp], [imp], formula="S/0")
        self.assertEqual(str(bad_formula.exception), "Bad score formula")
        cases = [
            (TypeError, lambda: korvo.evaluate([imp], [imp], threads_per_battle=2)),
            (ValueError, lambda: korvo.evaluate_battles([[imp, imp], [imp]])),
            (korvo.Error, lambda: korvo.evaluate([imp], [imp], threads=-1)),
            (ValueError, lambda: korvo.evaluate([imp], [imp], seed=1 << 31)),
            (TypeError, lambda: korvo.evaluate([imp], [imp], formula=3)),
        ]
        for kind, call in cases:
            with self.assertRaises(kind):
                call()
        empty = korvo.evaluate([imp], [], numpy=False)
        self.assertEqual((empty.battles, empty.wins), (0, [[]]))


class Interrupt(unittest.TestCase):
    def test_ctrl_c_stops_the_batch_and_raises(self):
        if threading.current_thread() is not threading.main_thread():
            self.skipTest("signals reach the main thread only")
        imp = korvo.assemble_file(support.EXAMPLES / "imp.red", rounds=100)
        many = [imp] * 40
        # Imps never die, so every round runs its 80 000 cycles: far longer
        # than the moment the signal comes.
        sender = threading.Timer(0.3, os.kill, (os.getpid(), signal.SIGINT))
        sender.start()
        try:
            with self.assertRaises(KeyboardInterrupt) as stopped:
                korvo.evaluate(many, many, rounds=100, threads=2)
        finally:
            sender.cancel()
        self.assertEqual(stopped.exception.battles, 1600)
        self.assertLess(stopped.exception.battles_played, stopped.exception.battles)
        # The package is usable at once afterwards.
        r = korvo.evaluate([imp], [imp], rounds=100, numpy=False)
        self.assertEqual(r.ties, [[100]])


def _evaluate_chunk(candidates, opponents, first_row):
    return korvo.evaluate(candidates, opponents, rounds=3, seed=77, numpy=False,
                          first_row=first_row)


class Processes(unittest.TestCase):
    def test_a_process_pool_gives_the_one_process_result(self):
        candidates, opponents = load(CANDIDATES), load(OPPONENTS)
        whole = korvo.evaluate(candidates, opponents, rounds=3, seed=77, numpy=False)
        self.assertEqual(pickle.loads(pickle.dumps(whole)), whole)
        # Chunks of rows, pickled to the processes, each told its first row.
        chunks = [candidates[:1], candidates[1:3], candidates[3:]]
        with concurrent.futures.ProcessPoolExecutor(2) as pool:
            parts = list(pool.map(_evaluate_chunk, chunks, [opponents] * 3, [0, 1, 3]))
        for name in ("wins", "losses", "ties", "scores", "rounds"):
            self.assertEqual(sum((getattr(p, name) for p in parts), []), getattr(whole, name))


if __name__ == "__main__":
    unittest.main()
