"""Every way a call can be refused: korvo's own messages for settings and
warriors, Python's for the wrong kinds of argument, and a library that cannot
be found."""

import os
import pathlib
import pickle
import subprocess
import sys
import tempfile
import unittest

import korvo
import support

IMP = str(support.EXAMPLES / "imp.red")
DWARF = str(support.EXAMPLES / "dwarf.red")

# (keywords of assemble and battle, the same as korvo options)
REFUSED_SETTINGS = [
    (dict(coresize=0), ["-s", 0]),
    (dict(coresize=1073741825), ["-s", 1073741825]),
    (dict(coresize=2 ** 31), ["-s", 2 ** 31]),
    (dict(coresize=2 ** 80), ["-s", 2 ** 80]),
    (dict(maxcycles=0), ["-c", 0]),
    (dict(maxprocesses=0), ["-p", 0]),
    (dict(maxlength=501), ["-l", 501]),
    (dict(mindistance=29826162), ["-d", 29826162]),
    (dict(mindistance=50), ["-d", 50]),
    (dict(coresize=150), ["-s", 150]),
    (dict(coresize=99, mindistance=100), ["-s", 99, "-d", 100]),
    (dict(pspacesize=9000), ["-S", 9000]),
    (dict(pspacesize=0x7fffffff + 1), ["-S", 0x7fffffff + 1]),
]

# (battle keywords, korvo options): refused only when battling.
REFUSED_PLACEMENT = [
    (dict(fixed_series=True, fixed_position=4000), ["-f", "-F", 4000]),
    (dict(fixed_position=50), ["-F", 50]),
    (dict(fixed_position=7950), ["-F", 7950]),
    (dict(fixed_position=1073741825), ["-F", 1073741825]),
    (dict(rounds=2 ** 31), ["-r", 2 ** 31]),
    (dict(threads=1025), ["-j", 1025]),
    (dict(fixed_series=True, fixed_position=4000, mindistance=50), ["-f", "-F", 4000, "-d", 50]),
]


def korvo_refusal(options):
    status, out, err = support.run_korvo(options + [IMP, DWARF])
    assert status == 2, (options, status, err)
    return support.refusal(err)


class RefusedSettings(unittest.TestCase):
    def test_korvo_messages(self):
        imp, dwarf = korvo.assemble_file(IMP), korvo.assemble_file(DWARF)
        for keywords, options in REFUSED_SETTINGS:
            with self.subTest(keywords):
                expected = korvo_refusal(options)
                with self.assertRaises(ValueError) as caught:
                    korvo.assemble_file(IMP, **keywords)
                self.assertEqual(str(caught.exception), expected)
                with self.assertRaises(ValueError) as caught:
                    korvo.battle([imp, dwarf], **keywords)
                self.assertEqual(str(caught.exception), expected)
        for keywords, options in REFUSED_PLACEMENT:
            with self.subTest(keywords):
                with self.assertRaises(ValueError) as caught:
                    korvo.battle([imp, dwarf], **keywords)
                self.assertEqual(str(caught.exception), korvo_refusal(options))

    def test_values_no_option_can_spell(self):
        imp = korvo.assemble_file(IMP)
        for keywords in [dict(rounds=-1), dict(coresize=-8000), dict(maxlength=-2 ** 70)]:
            with self.subTest(keywords):
                with self.assertRaises(ValueError):
                    korvo.battle([imp, imp], **keywords)
        with self.assertRaises(ValueError) as caught:
            korvo.battle([imp, imp], seed=2 ** 31)
        self.assertIn("Seed must be in the range", str(caught.exception))
        korvo.battle([imp, imp], seed=-2 ** 31)  # the whole 32-bit range is a seed

    def test_warrior_counts(self):
        imp = korvo.assemble_file(IMP)
        _, _, err = support.run_korvo(["-r", 1])
        with self.assertRaises(ValueError) as caught:
            korvo.battle([])
        self.assertEqual(str(caught.exception), support.refusal(err))
        with self.assertRaises(ValueError) as caught:
            korvo.battle([imp] * 37)
        self.assertEqual(str(caught.exception), "Warriors must be in the range 0 - 36")
        with self.assertRaises(ValueError):
            korvo.assemble_file(IMP, warriors=37)
        self.assertEqual(korvo.battle([imp]).rounds, 1)  # one warrior plays, as in korvo
        self.assertEqual(len(korvo.battle([imp] * 36, rounds=1).koth_lines), 36)

    def test_wrong_kinds_of_argument(self):
        imp = korvo.assemble_file(IMP)
        calls = [
            lambda: korvo.assemble_file(IMP, coresize="8000"),
            lambda: korvo.assemble_file(IMP, coresize=8000.0),
            lambda: korvo.assemble_file(IMP, core_size=8000),
            lambda: korvo.assemble_file(IMP, fixedposition=4000),
            lambda: korvo.assemble(42),
            lambda: korvo.assemble(support.EXAMPLES / "imp.red"),  # a path goes to assemble_file
            lambda: korvo.assemble_file(42),
            lambda: korvo.battle([imp, imp], warriors=2),
            lambda: korvo.battle([imp, imp], seed="1"),
            lambda: korvo.battle([imp, 42]),
            lambda: korvo.battle([imp, imp], rounds=None),
            lambda: korvo.battle(imp),
        ]
        for number, call in enumerate(calls):
            with self.subTest(number):
                self.assertRaises(TypeError, call)


class TextOrFile(unittest.TestCase):
    def test_a_text_is_never_opened(self):
        # A one-line source is a source, and so is one that names a file: a
        # stranger's warrior cannot read a file into the error text.
        self.assertEqual(korvo.assemble("mov 0, 1").length, 1)
        self.assertEqual(korvo.assemble(b"mov 0, 1").source, None)
        with tempfile.TemporaryDirectory() as folder:
            secret = os.path.join(folder, "secret.red")
            with open(secret, "w") as f:
                f.write(";name SECRET_NAME\nSECRET_LABEL mov 0, 1\n")
            with self.assertRaises(korvo.AssemblyError) as caught:
                korvo.assemble(secret)
            self.assertNotIn("SECRET", caught.exception.diagnostics)
            warrior = korvo.assemble_file(secret)
            self.assertEqual((warrior.name, warrior.source), ("SECRET_NAME", secret))
            self.assertEqual(korvo.assemble_file(pathlib.Path(secret)).source, secret)
            # battle() reads a str as a text too, and a path-like object as a file.
            self.assertEqual(korvo.battle(["mov 0, 1", pathlib.Path(secret)], rounds=2).rounds, 2)

    def test_file_and_text_warriors_pickle_and_load(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "imp.red")
            with open(path, "w") as f:
                f.write(";name From file\nmov 0, 1\n")
            for original in (korvo.assemble_file(path), korvo.assemble(";name From text\njmp 0\n")):
                copy = pickle.loads(pickle.dumps(original))
                self.assertEqual((copy.name, copy.source, copy.listing),
                                 (original.name, original.source, original.listing))


class RefusedWarriors(unittest.TestCase):
    def assert_like_korvo(self, source, settings=(), options=()):
        status, out, err = support.run_korvo(list(options) + ["-b", "-r", 0, "-"],
                                             stdin=source)
        self.assertEqual(status, 3)
        with self.assertRaises(korvo.AssemblyError) as caught:
            korvo.assemble(source, **dict(settings))
        self.assertEqual(caught.exception.diagnostics, err)
        self.assertEqual(caught.exception.status, 3)
        self.assertEqual(str(caught.exception), err.strip("\n"))

    def test_sources_that_do_not_assemble(self):
        cases = [
            (b";redcode\n;name Bad\nmov 0, 1 junk\n", (), ()),
            (b"mov 1\n", (), ()),
            (b";redcode\n;assert CORESIZE == 8000\nmov 0, 1\n", dict(coresize=800), ["-s", 800]),
            (b";redcode\nmov.i 0, 1\n", dict(icws88=True), ["-8"]),
            (b";redcode\n;name N\x00UL\nmov 0, 1 junk\x00\n", (), ()),
        ]
        for source, settings, options in cases:
            with self.subTest(source):
                self.assert_like_korvo(source, settings, options)

    def test_files_that_cannot_be_read(self):
        with tempfile.TemporaryDirectory() as folder:
            for path in [os.path.join(folder, "missing.red"), folder]:
                with self.subTest(path):
                    status, out, err = support.run_korvo(["-b", "-r", 0, path])
                    self.assertEqual(status, 3)
                    with self.assertRaises(korvo.AssemblyError) as caught:
                        korvo.assemble_file(path)
                    self.assertEqual(caught.exception.diagnostics, err)

    def test_battle_assembles_again_and_may_fail(self):
        fussy = korvo.assemble(";redcode\n;assert CORESIZE == 8000\njmp 0\n")
        imp = korvo.assemble_file(IMP)
        self.assertEqual(korvo.battle([fussy, imp]).rounds, 1)
        with self.assertRaises(korvo.AssemblyError) as caught:
            korvo.battle([fussy, imp], coresize=800)
        self.assertIn("Assertion in this line fails", caught.exception.diagnostics)
        with self.assertRaises(korvo.AssemblyError):
            korvo.battle([imp, "no-such-warrior.red"])


class MissingLibrary(unittest.TestCase):
    def test_korvo_library_naming_nothing(self):
        env = dict(os.environ, KORVO_LIBRARY="/nonexistent/libkorvo.so")
        done = subprocess.run([sys.executable, "-c", "import korvo"], env=env,
                              capture_output=True, text=True)
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("ImportError: korvo: libkorvo.so not found (tried /nonexistent/libkorvo.so)",
                      done.stderr)


class OutOfMemory(unittest.TestCase):
    def test_a_core_that_cannot_be_had(self):
        # Under a 1 GiB address space limit a core of 2^30 cells cannot be had:
        # the battle is refused and the process carries on.
        code = ("import resource, korvo\n"
                "imp = korvo.assemble_file(%r, coresize=1073741824)\n"
                "resource.setrlimit(resource.RLIMIT_AS, (1 << 30, 1 << 30))\n"
                "try:\n"
                "    korvo.battle([imp, imp], coresize=1073741824)\n"
                "except MemoryError as e:\n"
                "    print('refused:', e)\n"
                "print(korvo.battle([korvo.assemble_file(%r)] * 2).rounds)\n" % (IMP, IMP))
        done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                              timeout=300)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout, "refused: Out of memory\n1\n")


if __name__ == "__main__":
    unittest.main()
