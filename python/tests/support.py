"""What the Python tests share: where korvo's program, source tree and the
players' warriors are, and running the program on the same battles."""

import os
import pathlib
import subprocess
import unittest

HERE = pathlib.Path(__file__).resolve().parent
SOURCE = pathlib.Path(os.environ.get("KORVO_SOURCE_DIR", HERE.parent.parent))
SHARED = pathlib.Path(os.environ.get("KORVO_SHARED_DIR", SOURCE.parent / "shared"))
WARRIORS = SHARED / "warriors"
EXAMPLES = SOURCE / "examples"
# The end of korvo's usage screen: the error of a refused option follows it.
USAGE_END = "  -@ $ Read options from file $\n"


def korvo_binary():
    binary = os.environ.get("KORVO_BINARY")
    if not binary or not os.access(binary, os.X_OK):
        raise unittest.SkipTest("KORVO_BINARY does not name the korvo program (set by CTest)")
    return binary


def real_warrior(relative):
    path = WARRIORS / relative
    if not path.is_file():
        raise unittest.SkipTest("the players' warriors are not here: %s is absent" % path)
    return path


def run_korvo(args, stdin=None):
    """(status, stdout, stderr) of the korvo program, texts decoded as the package decodes."""
    done = subprocess.run([korvo_binary()] + [str(a) for a in args], input=stdin,
                          capture_output=True, timeout=600)
    decode = lambda raw: raw.decode("utf-8", "surrogateescape")
    return done.returncode, decode(done.stdout), decode(done.stderr)


def refusal(stderr):
    """The error korvo printed after its usage screen, as ValueError carries it."""
    return stderr.split(USAGE_END, 1)[-1].strip("\n")
