"""The package installs offline into a fresh virtual environment of Debian's
Python, carrying its own libkorvo.so, and the README's example runs there; on
a machine that has libkorvo.so.0 already, it builds nothing and uses that."""

import os
import pathlib
import re
import shutil
import subprocess
import tempfile
import unittest

import support

SYSTEM_PYTHON = "/usr/bin/python3"
# What a checkout holds that is not source.
NOT_SOURCE = shutil.ignore_patterns(".git", "build*", "*.egg-info", "__pycache__")


def readme_example():
    """The README's Python example and the output it shows."""
    text = (support.SOURCE / "README.md").read_text()
    section = text.split("\n## Python", 1)[1]
    code = re.search(r"```python\n(.*?)```", section, re.S).group(1)
    output = re.search(r"```text\n(.*?)```", section, re.S).group(1)
    return code, output


def clean_environment():
    env = dict(os.environ)
    for name in ("KORVO_LIBRARY", "PYTHONPATH", "PYTHONHOME", "VIRTUAL_ENV", "LD_LIBRARY_PATH"):
        env.pop(name, None)
    env["PIP_NO_INDEX"] = "1"
    return env


class FreshEnvironment(unittest.TestCase):
    def setUp(self):
        if not os.access(SYSTEM_PYTHON, os.X_OK):
            self.skipTest("no Debian Python at %s" % SYSTEM_PYTHON)
        probe = subprocess.run([SYSTEM_PYTHON, "-c", "import venv, ensurepip, setuptools, wheel"],
                               capture_output=True, text=True)
        if probe.returncode != 0:
            self.skipTest("Debian's Python lacks venv, setuptools or wheel (the packages "
                          "python3-venv, python3-setuptools, python3-wheel): "
                          + probe.stderr.strip().splitlines()[-1])
        if shutil.which("cmake") is None:
            self.skipTest("no cmake to build libkorvo.so with")

    def run_checked(self, args, env=None, **kwargs):
        done = subprocess.run(args, capture_output=True, text=True, env=env or clean_environment(),
                              timeout=1200, **kwargs)
        self.assertEqual(done.returncode, 0, "%s\n%s\n%s" % (args, done.stdout, done.stderr))
        return done.stdout

    def test_install_and_run_the_readme_example(self):
        code, output = readme_example()
        with tempfile.TemporaryDirectory() as work:
            work = pathlib.Path(work)
            checkout, venv = work / "checkout", work / "venv"
            shutil.copytree(support.SOURCE, checkout, ignore=NOT_SOURCE, symlinks=True)
            self.run_checked([SYSTEM_PYTHON, "-m", "venv", "--system-site-packages", str(venv)])
            self.run_checked([str(venv / "bin" / "pip"), "install", "--no-index",
                              "--no-build-isolation", "./python"], cwd=checkout)
            # Nothing of the build is left to lean on: the package has its own copy.
            shutil.rmtree(checkout / "python" / "build")
            python = str(venv / "bin" / "python")
            where = self.run_checked([python, "-c", "import korvo; print(korvo.library_path)"],
                                     cwd=work)
            self.assertTrue(pathlib.Path(where.strip()).is_relative_to(venv), where)
            self.assertEqual(self.run_checked([python, "-c", code], cwd=checkout), output)

    def test_an_installed_library_is_used_and_nothing_is_built(self):
        built = os.environ.get("KORVO_LIBRARY")
        if not built or not os.path.isfile(built):
            self.skipTest("KORVO_LIBRARY does not name the built libkorvo.so (set by CTest)")
        with tempfile.TemporaryDirectory() as work:
            work = pathlib.Path(work)
            checkout, venv, libdir = work / "checkout", work / "venv", work / "lib"
            shutil.copytree(support.SOURCE, checkout, ignore=NOT_SOURCE, symlinks=True)
            libdir.mkdir()
            shutil.copyfile(built, libdir / "libkorvo.so.0")
            env = clean_environment()
            env["LD_LIBRARY_PATH"] = str(libdir)  # where the loader finds libkorvo0's library
            self.run_checked([SYSTEM_PYTHON, "-m", "venv", "--system-site-packages", str(venv)])
            # No cmake on the PATH: a build would fail the install.
            env["PATH"] = str(work / "bin-without-cmake")
            (work / "bin-without-cmake").mkdir()
            self.run_checked([str(venv / "bin" / "pip"), "install", "--no-index",
                              "--no-build-isolation", "./python"], env=env, cwd=checkout)
            self.assertFalse(list(venv.rglob("libkorvo.so")), "the package carries a library of its own")
            where = self.run_checked([str(venv / "bin" / "python"), "-c",
                                      "import korvo; print(korvo.library_path)"], env=env, cwd=work)
            self.assertEqual(pathlib.Path(where.strip()), libdir / "libkorvo.so.0")


if __name__ == "__main__":
    unittest.main()
