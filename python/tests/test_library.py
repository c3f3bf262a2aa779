"""The shared library as it ships: its soname carries the project's major
version, and it exports the C interface and nothing else."""

import re
import shutil
import subprocess
import unittest

import korvo
import support


def project_version():
    text = (support.SOURCE / "CMakeLists.txt").read_text()
    return re.search(r"project\(\s*korvo\s+VERSION\s+([0-9.]+)", text).group(1)


def tool_output(tool, *args):
    if shutil.which(tool) is None:
        raise unittest.SkipTest("no %s to read the library with" % tool)
    return subprocess.run([tool, *args, str(korvo.library_path)], capture_output=True,
                          text=True, check=True).stdout


class SharedLibrary(unittest.TestCase):
    def test_version_and_soname(self):
        version = project_version()
        self.assertEqual(korvo.__version__, version)
        soname = re.search(r"\(SONAME\)\s+Library soname: \[(.*)\]",
                           tool_output("readelf", "-d")).group(1)
        self.assertEqual(soname, "libkorvo.so." + version.split(".")[0])

    def test_exports_only_the_c_interface(self):
        exported = [line.split()[-1] for line in tool_output("nm", "-D", "--defined-only").splitlines()
                    if re.search(r" [TDBRVW] ", line)]
        self.assertIn("korvo_match_play", exported)
        self.assertEqual([name for name in exported if not name.startswith("korvo_")], [])


if __name__ == "__main__":
    unittest.main()
