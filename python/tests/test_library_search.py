"""How the package finds libkorvo: KORVO_LIBRARY, its own copy, a build tree,
then the system's libkorvo.so.0; and how it refuses one too old for it."""

import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import support

PACKAGE = support.SOURCE / "python"


def run_python(code, env, cwd):
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                          env=env, cwd=cwd, timeout=120)
    return done.returncode, done.stdout, done.stderr


def library_file():
    chosen = os.environ.get("KORVO_LIBRARY")
    if not chosen or not os.path.isfile(chosen):
        raise unittest.SkipTest("KORVO_LIBRARY does not name the built libkorvo.so (set by CTest)")
    return pathlib.Path(chosen).resolve()


def fake_library(folder, version):
    """A libkorvo.so.0 that answers korvo_version with VERSION and has nothing else."""
    compiler = shutil.which("cc") or shutil.which("gcc")
    if compiler is None:
        raise unittest.SkipTest("no C compiler to build a stand-in library with")
    source = folder / "fake.c"
    source.write_text('const char* korvo_version(void) { return "%s"; }\n' % version)
    target = folder / "libkorvo.so.0"
    subprocess.run([compiler, "-shared", "-fPIC", "-o", str(target), str(source)], check=True)
    return target


class LibrarySearch(unittest.TestCase):
    def setUp(self):
        self.work = pathlib.Path(tempfile.mkdtemp())
        # The package copied away from the checkout, so no build/ lies beside it.
        shutil.copytree(PACKAGE / "korvo", self.work / "site" / "korvo",
                        ignore=shutil.ignore_patterns("__pycache__", "*.so"))
        self.env = {k: v for k, v in os.environ.items() if k not in ("KORVO_LIBRARY", "LD_LIBRARY_PATH")}
        self.env["PYTHONPATH"] = str(self.work / "site")
        self.env["PYTHONDONTWRITEBYTECODE"] = "1"

    def tearDown(self):
        shutil.rmtree(self.work)

    def test_the_loader_finds_the_system_library_by_its_soname(self):
        libdir = self.work / "lib"
        libdir.mkdir()
        shutil.copyfile(library_file(), libdir / "libkorvo.so.0")
        self.env["LD_LIBRARY_PATH"] = str(libdir)
        status, out, err = run_python("import korvo; print(korvo.library_path); "
                                      "imp = korvo.assemble(b'mov 0, 1\\n'); "
                                      "print(korvo.battle([imp, imp], rounds=2, maxcycles=10).ties[0])",
                                      self.env, self.work)
        self.assertEqual(status, 0, err)
        where, ties = out.split()
        self.assertEqual(pathlib.Path(where).resolve(), (libdir / "libkorvo.so.0").resolve())
        self.assertEqual(ties, "2")

    def test_korvo_library_comes_before_the_system_library(self):
        libdir = self.work / "lib"
        libdir.mkdir()
        fake_library(libdir, "0.0")
        self.env["LD_LIBRARY_PATH"] = str(libdir)
        self.env["KORVO_LIBRARY"] = str(library_file())
        status, out, err = run_python("import korvo; print(korvo.library_path)", self.env, self.work)
        self.assertEqual(status, 0, err)
        self.assertEqual(pathlib.Path(out.strip()).resolve(), library_file())

    def test_a_library_too_old_is_refused_saying_so(self):
        libdir = self.work / "lib"
        libdir.mkdir()
        for version, says in (("0.0", "is version 0.0, older than"),
                              ("junk", "is version junk, older than"),
                              ("9.9", "without")):  # new enough by its word, but lacking functions
            fake_library(libdir, version)
            self.env["LD_LIBRARY_PATH"] = str(libdir)
            status, _, err = run_python("import korvo", self.env, self.work)
            self.assertNotEqual(status, 0)
            self.assertIn("ImportError: korvo: the libkorvo at %s" % (libdir / "libkorvo.so.0"), err)
            self.assertIn(says, err)

    def test_nothing_found_names_every_place_tried(self):
        status, _, err = run_python("import korvo", self.env, self.work)
        self.assertNotEqual(status, 0)
        self.assertIn("libkorvo.so not found (tried ", err)
        self.assertIn("libkorvo.so.0", err)

    def test_the_required_version_is_the_projects(self):
        cmake = (support.SOURCE / "CMakeLists.txt").read_text()
        project = re.search(r"project\(\s*korvo\s+VERSION\s+([0-9.]+)", cmake).group(1)
        native = (PACKAGE / "korvo" / "_native.py").read_text()
        self.assertIn('REQUIRED_VERSION = "%s"' % project, native)


if __name__ == "__main__":
    unittest.main()
