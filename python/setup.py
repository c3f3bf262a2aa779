"""Builds libkorvo.so with CMake from the checkout this folder sits in and puts
a copy of it inside the package, so an installed korvo needs nothing else."""

import os
import pathlib
import re
import shutil
import subprocess

from setuptools import setup
from setuptools.command.build_py import build_py
from setuptools.dist import Distribution

HERE = pathlib.Path(__file__).resolve().parent
CHECKOUT = HERE.parent


def project_version():
    text = (CHECKOUT / "CMakeLists.txt").read_text()
    found = re.search(r"project\(\s*korvo\s+VERSION\s+([0-9.]+)", text)
    if found is None:
        raise RuntimeError("no project version in %s" % (CHECKOUT / "CMakeLists.txt"))
    return found.group(1)


class BuildWithLibrary(build_py):
    """build_py, then the C library built and copied into the package."""

    def run(self):
        super().run()
        build = pathlib.Path(self.get_finalized_command("build").build_temp).resolve() / "cmake"
        cmake = shutil.which("cmake")
        if cmake is None:
            raise RuntimeError("korvo: building libkorvo.so needs cmake on PATH")
        configure = [cmake, "-S", str(CHECKOUT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                     "-DKORVO_TESTS=OFF", "-DKORVO_BENCH=OFF"]
        subprocess.run(configure, check=True)
        jobs = str(os.cpu_count() or 1)
        subprocess.run([cmake, "--build", str(build), "--target", "korvo_c", "-j", jobs], check=True)
        target = pathlib.Path(self.build_lib) / "korvo" / "libkorvo.so"
        target.parent.mkdir(parents=True, exist_ok=True)
        # The real file, not the soname link: the package carries one file.
        shutil.copyfile((build / "libkorvo.so").resolve(), target)


class BinaryDistribution(Distribution):
    """The package holds a compiled library, so its wheel is for this platform."""

    def has_ext_modules(self):
        return True


setup(version=project_version(), cmdclass={"build_py": BuildWithLibrary},
      distclass=BinaryDistribution)
