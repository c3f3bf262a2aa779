"""Warriors as data: Warrior.instructions and start, and
Warrior.from_instructions building the same warrior again (listing, battles,
pickles), held to the assembler's rules with korvo's texts."""

import os
import pickle
import re
import subprocess
import sys
import unittest

import korvo
import support

# It wins, loses and ties against the shared warriors.
DWARF = ";name Dwarf\nbomb dat #0\nstart add #4, bomb\nmov bomb, @bomb\njmp start\nend start\n"


def copy_of(warrior, **settings):
    return korvo.Warrior.from_instructions(warrior.instructions, warrior.start, name=warrior.name,
                                           author=warrior.author, **settings)


class RoundTrip(unittest.TestCase):
    def test_shared_warriors_build_again_the_same(self):
        if not support.WARRIORS.is_dir():
            self.skipTest("the players' warriors are not here: %s is absent" % support.WARRIORS)
        for folders, settings in ((("hill88", "ctf2023"), {}),
                                  (("outside-dialect",), {"extended": 1})):
            with self.subTest(folders=folders):
                originals = []
                for folder in folders:
                    for path in sorted((support.WARRIORS / folder).glob("*.red")):
                        try:
                            originals.append(korvo.assemble_file(path, rounds=3, **settings))
                        except korvo.AssemblyError:
                            pass
                self.assertGreater(len(originals), 25)
                copies = [copy_of(w, rounds=3, **settings) for w in originals]
                for w, c in zip(originals, copies):
                    self.assertEqual((c.listing, c.instructions, c.start),
                                     (w.listing, w.instructions, w.start), w.source)
                against = [korvo.assemble(DWARF, rounds=3, **settings)]
                played = [korvo.evaluate(ws, against, rounds=3, seed=11, numpy=False, **settings)
                          for ws in (originals, copies)]
                self.assertEqual(played[0], played[1])
                if settings:
                    # Their code is refused without the extension, with the reason.
                    for w in originals:
                        with self.assertRaises(korvo.AssemblyError) as refused:
                            copy_of(w)
                        self.assertIn(" is of the extended dialect (-x)\n",
                                      refused.exception.diagnostics)


class Building(unittest.TestCase):
    def test_tuples_words_and_values_as_the_assembler_takes_them(self):
        source = korvo.assemble(";assert 1\nmov #-1, 8001\nspl.b 0\ndat 5\nend 1\n")
        built = korvo.Warrior.from_instructions(
            [("mov", None, "#", -1, "$", 8001 + 8000 * 2 ** 40),
             korvo.Instruction("SPL", "b", "$", 0, "$", -(2 ** 70) * 8000),
             ("DAT", None, "#", 0, "$", 5)], start=-7999)
        self.assertEqual((built.listing, built.instructions, built.start),
                         (source.listing, source.instructions, source.start))
        self.assertEqual(built.instructions[0], korvo.Instruction("MOV", "AB", "#", 7999, "$", 1))
        self.assertEqual((built.name, built.author, built.diagnostics), ("Unknown", "Anonymous", ""))

    def test_pickled_and_built_again_under_other_settings(self):
        code = [("MOV", "I", "$", 0, "$", 1)]
        imp = korvo.Warrior.from_instructions(code, name="Imp", author="me", coresize=800)
        again = pickle.loads(pickle.dumps(imp))
        self.assertEqual((again.listing, again.settings, again.instructions),
                         (imp.listing, imp.settings, imp.instructions))
        # A battle under other settings builds it again from the same code.
        dwarf = korvo.assemble(DWARF)
        self.assertEqual(korvo.battle([imp, dwarf], rounds=4, seed=3),
                         korvo.battle([korvo.Warrior.from_instructions(code), dwarf], rounds=4, seed=3))

    def test_refusals_carry_korvos_texts(self):
        imp = ("MOV", "I", "$", 0, "$", 1)
        with self.assertRaises(korvo.AssemblyError) as refused:
            korvo.Warrior.from_instructions([imp] * 3, maxlength=2)
        self.assertEqual(refused.exception.diagnostics,
                         "Error:\n        Too many instructions (about 1 more)\n\n"
                         "Source: instructions (Unknown by Anonymous)\nNumber of errors: 1\n\n")
        with self.assertRaises(korvo.AssemblyError) as refused:
            korvo.Warrior.from_instructions([("MOV", "I", "$", 0, "#", 1)], name="x", icws88=1)
        self.assertEqual(refused.exception.diagnostics,
                         "Error in instruction 1:\n"
                         "        Invalid '88 format. Proper format: 'MOV [#$@<] [$@<]'\n"
                         "Error in instruction 1:\n        Bad '88 format at token '.'\n\n"
                         "Source: instructions (x by Anonymous)\nNumber of errors: 2\n\n")
        with self.assertRaises(ValueError) as refused:
            korvo.Warrior.from_instructions([imp], coresize=0)
        status, out, err = support.run_korvo(["-s", 0, support.EXAMPLES / "imp.red"])
        self.assertEqual(str(refused.exception), support.refusal(err))
        for bad, error in ((("MOVE", "I", "$", 0, "$", 1), ValueError),
                           (("MOV", "I", "%", 0, "$", 1), ValueError),
                           (("MOV", "I", "$", 0, "$"), TypeError),
                           (("MOV", "I", "$", 0.5, "$", 1), TypeError)):
            with self.subTest(bad=bad), self.assertRaises(error):
                korvo.Warrior.from_instructions([bad])


class ReadmeEvolver(unittest.TestCase):
    def test_prints_what_the_readme_shows(self):
        section = (support.SOURCE / "README.md").read_text().split("\n### Warriors as data", 1)[1]
        code = re.search(r"```python\n(.*?)```", section, re.S).group(1)
        shown = re.search(r"which prints\n\n```text\n(.*?)```", section, re.S).group(1)
        env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
        done = subprocess.run([sys.executable, "-c", code], cwd=support.SOURCE, env=env,
                              capture_output=True, text=True, timeout=600)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout, shown)


if __name__ == "__main__":
    unittest.main()
