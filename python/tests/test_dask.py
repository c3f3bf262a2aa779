"""The README's recipe for a cluster: a population cut into chunks of rows,
each evaluated on a dask.distributed worker, gives the one-machine result."""

import unittest

import korvo
import support

try:
    import distributed
except ImportError:
    distributed = None


def evaluate_on(client, candidates, opponents, chunk=2, **keywords):
    """The recipe: chunks of rows scattered to the workers, each told its
    first row so it plays with the whole batch's seeds, rows put back in order."""
    opponents_there = client.scatter(opponents, broadcast=True)
    futures = [client.submit(korvo.evaluate, candidates[first:first + chunk], opponents_there,
                             first_row=first, numpy=False, pure=False, **keywords)
               for first in range(0, len(candidates), chunk)]
    parts = client.gather(futures)
    return {name: sum((getattr(p, name) for p in parts), [])
            for name in ("wins", "losses", "ties", "scores", "rounds")}


@unittest.skipIf(distributed is None, "dask.distributed is not installed (Debian python3-distributed)")
class OnACluster(unittest.TestCase):
    def test_chunks_on_a_local_cluster_equal_one_machine(self):
        files = ["hill88/dwarf.red", "hill88/mice.red", "hill88/tiedie.red", "hill88/impring.red",
                 "hill88/vampire.red"]
        candidates = [korvo.assemble_file(support.real_warrior(f)) for f in files]
        opponents = candidates[:3]
        whole = korvo.evaluate(candidates, opponents, rounds=4, seed=5, numpy=False)
        with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                      host="127.0.0.1", dashboard_address=None) as cluster, \
                distributed.Client(cluster) as client:
            spread = evaluate_on(client, candidates, opponents, rounds=4, seed=5)
        for name, rows in spread.items():
            self.assertEqual(rows, getattr(whole, name), name)


if __name__ == "__main__":
    unittest.main()
