"""Ctrl-C during a long battle: it stops after the rounds under way, not at
the battle's end, and the rounds finished come with the KeyboardInterrupt."""

import _thread
import threading
import time
import unittest

import korvo
import support

ROUNDS = 200000  # minutes of play: far more than the test waits for


def interrupt_once_playing(finished):
    # The interrupt comes only once the battle is under way, however slowly
    # this machine gets there (and never after the battle has returned).
    while not finished.is_set():
        if any(t.name == "korvo-battle" for t in threading.enumerate()):
            _thread.interrupt_main()
            return
        time.sleep(0.01)


class KeyboardInterruptTest(unittest.TestCase):
    def test_interrupt_stops_a_long_battle(self):
        imp = korvo.assemble_file(support.EXAMPLES / "imp.red")
        finished = threading.Event()
        interrupter = threading.Thread(target=interrupt_once_playing, args=(finished,))
        interrupter.start()
        try:
            with self.assertRaises(KeyboardInterrupt) as caught:
                korvo.battle([imp, imp], rounds=ROUNDS, seed=3)
        finally:
            finished.set()
            interrupter.join()
        result = caught.exception.result
        self.assertLess(result.rounds, ROUNDS)
        self.assertEqual(sum(result.ties), 2 * result.rounds)
        # The next battle plays all its rounds.
        self.assertEqual(korvo.battle([imp, imp], rounds=3, seed=3).rounds, 3)


if __name__ == "__main__":
    unittest.main()
