"""Battles on many threads at once, sharing warriors, give what the same
battles give one after the other."""

import concurrent.futures
import itertools
import unittest

import korvo
import support


class Threads(unittest.TestCase):
    def test_pool_equals_serial(self):
        files = ["hill88/stone88.red", "hill88/blur88.red", "hill88/impring.red",
                 "hill88/emerald.red", "ctf2023/mice.red"]
        warriors = [korvo.assemble_file(support.real_warrior(f)) for f in files]
        jobs = []
        for number, (a, b) in enumerate(itertools.permutations(range(len(warriors)), 2)):
            jobs.append(([warriors[a], warriors[b]], dict(rounds=3, seed=number)))
            # Other settings make the shared warriors assemble again, on many threads.
            jobs.append(([warriors[a], warriors[b]], dict(rounds=2, seed=number, maxcycles=40000)))
            jobs.append(([warriors[a], warriors[b], warriors[(a + b) % len(warriors)]],
                         dict(rounds=2, fixed_series=True)))
        jobs *= 3
        serial = [korvo.battle(w, **k) for w, k in jobs]
        with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
            parallel = list(pool.map(lambda job: korvo.battle(job[0], **job[1]), jobs))
        self.assertEqual(parallel, serial)

    def test_rounds_on_threads(self):
        pair = [korvo.assemble_file(support.real_warrior(f), rounds=60)
                for f in ("hill88/stone88.red", "ctf2023/mice.red")]
        one = korvo.battle(pair, rounds=60, seed=7, threads=1)
        for threads in (0, 2, 5):
            with self.subTest(threads=threads):
                self.assertEqual(korvo.battle(pair, rounds=60, seed=7, threads=threads), one)

    def test_errors_on_threads_leave_the_others_alone(self):
        imp = korvo.assemble_file(support.EXAMPLES / "imp.red")
        dwarf = korvo.assemble_file(support.EXAMPLES / "dwarf.red")
        expected = korvo.battle([imp, dwarf], rounds=10, fixed_series=True)

        def job(number):
            if number % 3 == 0:
                try:
                    korvo.battle([imp, dwarf], coresize=0)
                except ValueError as e:
                    return str(e)
            return korvo.battle([imp, dwarf], rounds=10, fixed_series=True)

        with concurrent.futures.ThreadPoolExecutor(max_workers=6) as pool:
            results = list(pool.map(job, range(60)))
        for number, result in enumerate(results):
            if number % 3 == 0:
                self.assertIn('Option "-s" value must be in the range', result)
            else:
                self.assertEqual(result, expected)


if __name__ == "__main__":
    unittest.main()
