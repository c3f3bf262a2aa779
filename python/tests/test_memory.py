"""A warrior reused across thousands of battles, and warriors assembled and
dropped by the thousand, leave the process no bigger."""

import os
import unittest

import korvo
import support

PAGE = os.sysconf("SC_PAGE_SIZE")
# Far above any honest noise of the allocator; far below what a leak per battle adds.
GROWTH_LIMIT = 16 << 20


def resident():
    try:
        with open("/proc/self/statm") as statm:
            return int(statm.read().split()[1]) * PAGE
    except OSError:
        raise unittest.SkipTest("no /proc/self/statm to measure the resident size with")


class Memory(unittest.TestCase):
    def grows_by(self, step, warm, many):
        for _ in range(warm):
            step()
        before = resident()
        for _ in range(many):
            step()
        return resident() - before

    def test_reused_warrior(self):
        pair = [korvo.assemble_file(support.EXAMPLES / "dwarf.red"),
                korvo.assemble_file(support.EXAMPLES / "copier.red")]
        # Errors keep their texts in the match; they must not pile up either.
        steps = iter(range(10 ** 9))

        def step():
            n = next(steps)
            if n % 10 == 0:
                with self.assertRaises(ValueError):
                    korvo.battle(pair, fixed_position=1)
            korvo.battle(pair, rounds=1, seed=n, maxcycles=2000)

        self.assertLess(self.grows_by(step, 300, 5000), GROWTH_LIMIT)

    def test_assembled_and_dropped(self):
        text = (support.EXAMPLES / "lookout.red").read_bytes()
        bad = b";redcode\nmov 0, 1 junk\n"

        def step():
            korvo.assemble(text)
            with self.assertRaises(korvo.AssemblyError):
                korvo.assemble(bad)

        self.assertLess(self.grows_by(step, 200, 3000), GROWTH_LIMIT)


if __name__ == "__main__":
    unittest.main()
