"""korvo.evaluate(..., per_round=True): every round's survival and behaviour
numbers, in the cycles korvo-view counts, with the other arrays unchanged, and
the survival share made of them."""

import os
import re
import subprocess
import tempfile
import unittest

import korvo
import support

MELEE = ["hill88/blanket.red", "hill88/coke.red", "hill88/backimp.red", "hill88/asianflu.red"]
PAIRS = (["hill88/dwarf.red", "hill88/mice.red"], ["hill88/vampire.red", "hill88/stone88.red"])
OUTCOME = re.compile(r"Round (\d+): (?:.* wins|a tie, (\d+) warriors alive) after (\d+) cycles")


def load(files, **settings):
    return [korvo.assemble_file(support.real_warrior(f), **settings) for f in files]


def view_outcome(files, rounds, round, seed):
    """(warriors alive, cycles) korvo-view prints for the round it records."""
    binary = os.environ.get("KORVO_VIEW_BINARY")
    if not binary or not os.access(binary, os.X_OK):
        raise unittest.SkipTest("KORVO_VIEW_BINARY does not name korvo-view (set by CTest)")
    with tempfile.TemporaryDirectory() as folder:
        done = subprocess.run([binary, "--output", os.path.join(folder, "round.html"), "--round", str(round),
                               "--seed", str(seed), "-r", str(rounds)]
                              + [str(support.real_warrior(f)) for f in files],
                              capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stderr
    found = OUTCOME.match(done.stdout)
    assert found, done.stdout
    return int(found.group(2) or 1), int(found.group(3))


class PerRound(unittest.TestCase):
    def test_a_melee_counts_as_korvo_view_records(self):
        warriors = load(MELEE)
        plain = korvo.evaluate_battles([warriors], rounds=3, seed=17, numpy=False)
        counted = korvo.evaluate_battles([warriors], rounds=3, seed=17, numpy=False, per_round=True)
        self.assertEqual((plain.wins, plain.losses, plain.ties, plain.scores),
                         (counted.wins, counted.losses, counted.ties, counted.scores))
        self.assertIsNone(plain.per_round)
        self.assertIsNone(plain.survival_share)
        n = counted.per_round
        shares = [0.0] * len(MELEE)
        for round in range(3):
            alive, cycles = view_outcome(MELEE, 3, round + 1, korvo.pair_seed(17, 0))
            survived, lived = n.survived[0][round], n.cycles[0][round]
            self.assertEqual(sum(survived), alive)
            self.assertEqual(max(lived), cycles)
            for w in range(len(MELEE)):
                if survived[w]:
                    self.assertEqual(lived[w], cycles)
                else:
                    self.assertLessEqual(lived[w], cycles)
                shares[w] += lived[w] / sum(lived) / 3
                self.assertGreaterEqual(n.processes[0][round][w], 1)
                self.assertGreaterEqual(n.executed[0][round][w], 1)
        for w in range(len(MELEE)):
            self.assertAlmostEqual(counted.survival_share[0][w], shares[w], places=12)
            self.assertEqual(sum(n.survived[0][r][w] for r in range(3)),
                             counted.wins[0][w] + counted.ties[0][w])

    def test_pairs_and_a_round_robin_index_their_battles(self):
        settings = dict(rounds=4, maxprocesses=64, maxcycles=8000, mindistance=400)
        candidates, opponents = (load(files, **settings) for files in PAIRS)
        r = korvo.evaluate(candidates, opponents, seed=5, numpy=False, per_round=True, threads=2,
                           **settings)
        self.assertEqual(r, korvo.evaluate(candidates, opponents, seed=5, numpy=False,
                                           per_round=True, threads=1, **settings))
        for c in range(2):
            for o in range(2):
                rounds = r.per_round.survived[c * 2 + o]
                self.assertEqual(sum(s[0] for s in rounds), r.wins[c][o] + r.ties[c][o])
                self.assertEqual(sum(s[1] for s in rounds), r.losses[c][o] + r.ties[c][o])
                # A pair's round ends with the first death: both lived as long.
                for lived in r.per_round.cycles[c * 2 + o]:
                    self.assertEqual(lived[0], lived[1])
                self.assertAlmostEqual(r.survival_share[c][o], 0.5)
                self.assertTrue(all(p <= 64 for rnd in r.per_round.processes[c * 2 + o] for p in rnd))
        everyone = candidates + opponents
        robin = korvo.evaluate(everyone, seed=5, numpy=False, per_round=True, **settings)
        k = 0
        for i in range(4):
            for j in range(i + 1, 4):
                rounds = robin.per_round.survived[k]
                self.assertEqual(sum(s[0] for s in rounds), robin.wins[i][j] + robin.ties[i][j])
                self.assertEqual(sum(s[1] for s in rounds), robin.wins[j][i] + robin.ties[j][i])
                k += 1
        self.assertEqual(len(robin.per_round.cycles), k)

    def test_numpy_arrays_hold_the_lists(self):
        try:
            import numpy
        except ImportError:
            self.skipTest("numpy is not installed")
        warriors = load(MELEE[:3])
        battles = [warriors, warriors[::-1]]
        lists = korvo.evaluate_battles(battles, rounds=2, seed=3, numpy=False, per_round=True)
        arrays = korvo.evaluate_battles(battles, rounds=2, seed=3, numpy=True, per_round=True)
        for name in korvo.RoundNumbers.__dataclass_fields__:
            array = getattr(arrays.per_round, name)
            self.assertEqual(array.shape, (2, 2, 3))
            self.assertEqual(array.dtype, numpy.int32)
            self.assertEqual(array.tolist(), getattr(lists.per_round, name))
        self.assertEqual(arrays.survival_share.dtype, numpy.float64)
        self.assertEqual(arrays.survival_share.tolist(), lists.survival_share)


if __name__ == "__main__":
    unittest.main()
