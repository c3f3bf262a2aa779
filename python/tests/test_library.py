"""The shared library as it ships: its soname carries the project's major
version, and it exports the C interface and nothing else."""

import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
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

    def test_settings_are_the_c_interfaces_fields(self):
        # SETTINGS is read from the C interface's field table; a field added
        # there must not change what Python callers name.
        self.assertEqual(korvo.SETTINGS, ("rounds", "coresize", "maxcycles", "maxprocesses", "maxlength",
                                          "mindistance", "pspacesize", "icws88", "extended"))

    def test_found_in_the_build_tree(self):
        built = support.SOURCE / "build" / "libkorvo.so"
        if not built.is_file():
            self.skipTest("no build/ folder with libkorvo.so at the top of %s" % support.SOURCE)
        env = {k: v for k, v in os.environ.items() if k != "KORVO_LIBRARY"}
        env["PYTHONPATH"] = str(support.SOURCE / "python")
        done = subprocess.run([sys.executable, "-c", "import korvo; print(korvo.library_path)"],
                              env=env, capture_output=True, text=True, cwd=tempfile.gettempdir())
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(pathlib.Path(done.stdout.strip()), built)


# A C program of the kind the header is for, built against the installed tree.
C_PROGRAM = r"""
#include <korvo/korvo_c.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
  korvo_settings* settings = korvo_settings_create();
  korvo_settings_set_named(settings, "rounds", 10);
  korvo_settings_set(settings, KORVO_FIXED_SERIES, 1);
  korvo_warrior* pair[2];
  for (int i = 0; i < 2; ++i) {
    pair[i] = korvo_assemble_file(settings, argv[i + 1]);
    if (korvo_warrior_status(pair[i]) != KORVO_OK) return 1;
  }
  korvo_match* match = korvo_match_create();
  if (korvo_match_play(match, settings, (const korvo_warrior* const*)pair, 2, NULL) != KORVO_OK) {
    fputs(korvo_match_error(match, NULL), stderr);
    return 1;
  }
  for (int line = 0; line < korvo_match_koth_line_count(match); ++line)
    printf("%s\n", korvo_match_koth_line(match, line, NULL));
  korvo_match_destroy(match);
  /* The same pair as a round robin of two: both entries, as KotH lines. */
  korvo_batch* batch = korvo_batch_create();
  int32_t wins[4], ties[4];
  /* Counted, so each round's survivors come back too: one battle of ten
   * rounds of two warriors. */
  int32_t survived[20], cycles[20];
  int64_t battles = 0;
  int32_t rounds = 0, warriors = 0;
  if (korvo_batch_count_rounds(batch, 1) != KORVO_OK ||
      korvo_batch_round_robin(batch, settings, (const korvo_warrior* const*)pair, 2, 1, 0) != KORVO_OK ||
      korvo_batch_array(batch, KORVO_BATCH_WINS, wins, 4) != KORVO_OK ||
      korvo_batch_array(batch, KORVO_BATCH_TIES, ties, 4) != KORVO_OK ||
      korvo_batch_round_shape(batch, &battles, &rounds, &warriors) != KORVO_OK ||
      battles != 1 || rounds != 10 || warriors != 2 ||
      korvo_batch_round_array(batch, KORVO_ROUND_SURVIVED, survived, 20) != KORVO_OK ||
      korvo_batch_round_array(batch, KORVO_ROUND_CYCLES, cycles, 20) != KORVO_OK) {
    fputs(korvo_batch_error(batch, NULL), stderr);
    return 1;
  }
  printf("%d %d\n%d %d\n", (int)wins[1], (int)ties[1], (int)wins[2], (int)ties[2]);
  /* A warrior alive at a round's end won or tied it, and lived at least as
   * long as the other. */
  int32_t alive[2] = {0, 0};
  for (int round = 0; round < 10; ++round)
    for (int place = 0; place < 2; ++place) {
      alive[place] += survived[round * 2 + place];
      if (survived[round * 2 + place] && cycles[round * 2 + place] < cycles[round * 2 + 1 - place]) return 1;
    }
  if (alive[0] != wins[1] + ties[1] || alive[1] != wins[2] + ties[2]) return 1;
  korvo_batch_destroy(batch);
  /* The first warrior as data, built again: the same listing and battle. */
  korvo_instruction code[100];
  int32_t length = korvo_warrior_length(pair[0]);
  if (korvo_warrior_instructions(pair[0], code, sizeof code / sizeof code[0]) != KORVO_OK) return 1;
  korvo_warrior* copy = korvo_warrior_build(settings, code, length, korvo_warrior_start(pair[0]),
                                            korvo_warrior_name(pair[0], NULL),
                                            korvo_warrior_author(pair[0], NULL));
  if (korvo_warrior_status(copy) != KORVO_OK ||
      strcmp(korvo_warrior_listing(copy, NULL), korvo_warrior_listing(pair[0], NULL)) != 0) {
    fputs(korvo_warrior_error(copy, NULL), stderr);
    return 1;
  }
  const korvo_warrior* again[2] = {copy, pair[1]};
  match = korvo_match_create();
  if (korvo_match_play(match, settings, again, 2, NULL) != KORVO_OK) return 1;
  for (int line = 0; line < korvo_match_koth_line_count(match); ++line)
    printf("%s\n", korvo_match_koth_line(match, line, NULL));
  korvo_match_destroy(match);
  korvo_warrior_destroy(copy);
  for (int i = 0; i < 2; ++i) korvo_warrior_destroy(pair[i]);
  korvo_settings_destroy(settings);
  return argc == 3 ? 0 : 1;
}
"""


class InstalledTree(unittest.TestCase):
    def test_a_c_program_against_the_install(self):
        compiler = shutil.which("cc") or shutil.which("gcc")
        if compiler is None or shutil.which("cmake") is None:
            self.skipTest("no C compiler or cmake to build a program against the install with")
        build = pathlib.Path(korvo.library_path).resolve().parent
        if not (build / "CMakeCache.txt").is_file():
            self.skipTest("%s is not a build tree to install from" % build)
        imp, dwarf = support.EXAMPLES / "imp.red", support.EXAMPLES / "dwarf.red"
        with tempfile.TemporaryDirectory() as work:
            prefix, program = pathlib.Path(work) / "prefix", pathlib.Path(work) / "program"
            subprocess.run(["cmake", "--install", str(build), "--prefix", str(prefix)],
                           check=True, capture_output=True)
            self.assertTrue((prefix / "include" / "korvo" / "korvo_c.h").is_file())
            lib = next(prefix.rglob("libkorvo.so")).parent
            (pathlib.Path(work) / "main.c").write_text(C_PROGRAM)
            subprocess.run([compiler, "-std=c99", "-Wall", "-Wextra", "-pedantic", "-Werror",
                            "-I", str(prefix / "include"), str(pathlib.Path(work) / "main.c"),
                            "-L", str(lib), "-lkorvo", "-o", str(program)], check=True)
            # Found by its soname, in the install and nowhere else.
            env = dict(os.environ, LD_LIBRARY_PATH=str(lib))
            done = subprocess.run([str(program), str(imp), str(dwarf)], env=env,
                                  capture_output=True, text=True)
            self.assertEqual(done.returncode, 0, done.stderr)
            status, out, _ = support.run_korvo(["-b", "-k", "-f", "-r", 10, imp, dwarf])
            self.assertEqual(done.stdout, out + out + out)


if __name__ == "__main__":
    unittest.main()
