"""Battles and assembly through the package give what the korvo program
prints for the same warriors, settings and fixed placement."""

import doctest
import os
import pickle
import unittest

import korvo
import support

# (name, warriors, battle keywords, the same as korvo options)
BATTLES = [
    ("hill pair", ["hill88/stone88.red", "hill88/blur88.red"],
     dict(rounds=50, fixed_series=True), ["-r", 50, "-f"]),
    ("icws88 rules, fixed position", ["hill88/quickfreeze.red", "hill88/emerald.red"],
     dict(rounds=20, fixed_position=3000, icws88=True), ["-r", 20, "-F", 3000, "-8"]),
    ("small core", ["hill88/dracula.red", "hill88/backfire.red"],
     dict(rounds=30, fixed_series=True, coresize=800, maxcycles=8000, maxprocesses=80,
          maxlength=40, mindistance=50),
     ["-r", 30, "-f", "-s", 800, "-c", 8000, "-p", 80, "-l", 40, "-d", 50]),
    ("three warriors", ["ctf2023/chang1.red", "ctf2023/ritualsword.red",
                        "ctf2023/rumpelstiltskin.red"],
     dict(rounds=30, fixed_series=True), ["-r", 30, "-f"]),
    ("few cycles and processes", ["ctf2023/mice.red", "ctf2023/chang1.red"],
     dict(rounds=10, fixed_position=4000, maxcycles=20000, maxprocesses=100),
     ["-r", 10, "-F", 4000, "-c", 20000, "-p", 100]),
]

# Of the keywords above, those assembly sees.
ASSEMBLY_KEYS = set(korvo.SETTINGS)


def assembly_settings(keywords, count):
    chosen = {k: v for k, v in keywords.items() if k in ASSEMBLY_KEYS}
    return dict(chosen, warriors=count)


class AgainstTheProgram(unittest.TestCase):
    def test_battles_equal_korvo_k(self):
        for name, files, keywords, options in BATTLES:
            with self.subTest(name):
                paths = [support.real_warrior(f) for f in files]
                status, out, err = support.run_korvo(["-b", "-k"] + options + paths)
                self.assertEqual(status, 0, err)
                expected = out.splitlines()
                # Assembled for exactly these settings, and assembled for the
                # defaults then battled under these (assembled again inside).
                exact = [korvo.assemble_file(p, **assembly_settings(keywords, len(paths))) for p in paths]
                loose = [korvo.assemble_file(p) for p in paths]
                for warriors in (exact, loose):
                    result = korvo.battle(warriors, **keywords)
                    self.assertEqual(result.koth_lines, expected)
                    self.assertEqual(result.rounds, keywords["rounds"])
                    self.check_counts(result, len(paths))

    def check_counts(self, result, count):
        for w in range(count):
            counters = result.counters[w]
            self.assertEqual(len(counters), 72)
            self.assertEqual(result.wins[w], counters[0])
            self.assertEqual(result.ties[w], sum(counters[1:count]))
            self.assertEqual(result.losses[w], sum(counters[count:2 * count - 1]))
            self.assertEqual(result.wins[w] + result.ties[w] + result.losses[w], result.rounds)
            self.assertFalse(any(counters[2 * count - 1:]))
            fields = [int(x) for x in result.koth_lines[w].split()]
            if count == 2:
                self.assertEqual(fields, [result.wins[w], result.ties[w]])
            else:
                self.assertEqual(fields[1:], list(counters[:count]) + [result.losses[w]])

    def test_warrior_as_korvo_lists_it(self):
        for relative in ["hill88/stone88.red", "ctf2023/rumpelstiltskin.red", "hill88/mice.red"]:
            with self.subTest(relative):
                path = support.real_warrior(relative)
                status, out, err = support.run_korvo(["-r", 0, path])
                self.assertEqual(status, 0)
                warrior = korvo.assemble_file(path)
                self.assertEqual(warrior.listing, out)
                self.assertEqual(warrior.diagnostics, err)
                header = out.splitlines()[0]
                self.assertEqual(header, 'Program "%s" (length %d) by "%s"'
                                 % (warrior.name, warrior.length, warrior.author))
                self.assertEqual(warrior.source, str(path))
                # The same source given as text assembles to the same code.
                text = korvo.assemble(path.read_bytes())
                self.assertIsNone(text.source)
                self.assertEqual(text.listing, warrior.listing)
                self.assertEqual(korvo.battle([warrior, text], rounds=5, fixed_series=True),
                                 korvo.battle([text, warrior], rounds=5, fixed_series=True))
                # Pickled, as for a process pool, both come back the same.
                for original in (warrior, text):
                    copy = pickle.loads(pickle.dumps(original))
                    self.assertEqual((copy.listing, copy.source, copy.settings),
                                     (original.listing, original.source, original.settings))

    def test_constants_follow_the_battle_settings(self):
        # A warrior written from CORESIZE and WARRIORS, assembled for the
        # defaults and battled under other settings, is what korvo makes of it there.
        source = (";redcode-94\n;name Stepper\n;assert 1\nstep equ (CORESIZE/4 + WARRIORS)\n"
                  "loop add #step, bomb\n mov bomb, @bomb\n jmp loop\nbomb dat #0, #0\n")
        imp = korvo.assemble_file(support.EXAMPLES / "imp.red")
        stepper = korvo.assemble(source)
        for keywords, options in [(dict(coresize=800, mindistance=100), ["-s", 800, "-d", 100]),
                                  (dict(coresize=8000), [])]:
            with self.subTest(keywords):
                result = korvo.battle([stepper, imp, imp], rounds=20, fixed_series=True, **keywords)
                status, out, err = support.run_korvo(
                    ["-b", "-k", "-f", "-r", 20] + options + ["-", support.EXAMPLES / "imp.red",
                                                              support.EXAMPLES / "imp.red"],
                    stdin=source.encode())
                self.assertEqual(status, 0, err)
                self.assertEqual(result.koth_lines, out.splitlines())
        # Its own attributes stay those of its first assembly.
        self.assertEqual(stepper.settings["coresize"], 8000)

    def test_extended_dialect(self):
        # Modern warriors assemble only with the extended dialect on; its
        # P-space size reaches their constants.
        for relative in ["outside-dialect/oliviapsp.red", "outside-dialect/toxic.red"]:
            with self.subTest(relative):
                path = support.real_warrior(relative)
                status, out, err = support.run_korvo(["-x", "-r", 0, path])
                self.assertEqual(status, 0, err)
                self.assertEqual(korvo.assemble_file(path, extended=True).listing, out)
                status, out, err = support.run_korvo(["-r", 0, path])
                self.assertEqual(status, 3)
                with self.assertRaises(korvo.AssemblyError) as caught:
                    korvo.assemble_file(path)
                self.assertEqual(caught.exception.diagnostics, err)
        source = b";redcode\n;assert PSPACESIZE == 100\njmp 0\n"
        korvo.assemble(source, extended=True, pspacesize=100)
        status, out, err = support.run_korvo(["-x", "-S", 50, "-r", 0, "-"], stdin=source)
        self.assertEqual(status, 3)
        with self.assertRaises(korvo.AssemblyError) as caught:
            korvo.assemble(source, extended=True, pspacesize=50)
        self.assertEqual(caught.exception.diagnostics, err)

    def test_seeds_repeat(self):
        pair = [korvo.assemble_file(support.real_warrior(f))
                for f in ("hill88/stone88.red", "hill88/blur88.red")]
        first = korvo.battle(pair, rounds=40, seed=12345)
        self.assertEqual(korvo.battle(pair, rounds=40, seed=12345), first)
        seeds = {korvo.battle(pair, rounds=40, seed=s).koth_lines[0] for s in range(-3, 12)}
        self.assertGreater(len(seeds), 1, "the seed changes nothing")
        self.assertEqual(korvo.battle(pair, rounds=3).rounds, 3)  # the time of day

    def test_module_example(self):
        here = os.getcwd()
        os.chdir(support.SOURCE)
        try:
            failed, tried = doctest.testmod(korvo, verbose=False)
        finally:
            os.chdir(here)
        self.assertGreater(tried, 0)
        self.assertEqual(failed, 0)


if __name__ == "__main__":
    unittest.main()
