"""Builds libkorvo.so with CMake from the checkout this folder sits in and puts
a copy of it inside the package, so an installed korvo needs nothing else;
unless a libkorvo it can use is there already (KORVO_LIBRARY, or the system's
libkorvo.so.0 as Debian's libkorvo0 installs it, of a version the package
works with): then nothing is built and the package loads that one."""

import importlib.util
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


def native_module():
    """The package's library finder, loaded on its own (the package itself
    needs the library to import)."""
    finder = importlib.util.spec_from_file_location("korvo_native", HERE / "korvo" / "_native.py")
    module = importlib.util.module_from_spec(finder)
    finder.loader.exec_module(module)
    return module


def installed_library():
    """The path of a usable libkorvo already on this machine, or None. One that
    KORVO_LIBRARY names must serve (the install stops with the finder's message
    otherwise); a system one that is too old is passed over, saying so, and the
    package builds its own."""
    native = native_module()
    chosen = os.environ.get("KORVO_LIBRARY")
    if chosen:
        opened = native._open(pathlib.Path(chosen))
        if opened is None:
            raise SystemExit("korvo: KORVO_LIBRARY names %s, which is not a file" % chosen)
        return opened[1]
    try:
        opened = native._open(native.SYSTEM_NAME)
    except ImportError as e:
        print("%s; building the package's own" % e)
        return None
    return None if opened is None else opened[1]


def build_jobs():
    """Compiles to run at once: one per processor this process may use, but
    no more than the memory available holds, since each of the simulator's
    largest files takes up to about 1.5 GB to compile (16 of them at once ran
    a 23 GB machine out of memory). CMAKE_BUILD_PARALLEL_LEVEL, when set,
    decides instead."""
    chosen = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "")
    if chosen.isdigit() and int(chosen) > 0:
        return int(chosen)
    try:
        processors = len(os.sched_getaffinity(0))
    except (AttributeError, OSError):
        processors = os.cpu_count() or 1
    try:
        with open("/proc/meminfo") as info:
            for line in info:
                if line.startswith("MemAvailable:"):
                    return max(1, min(processors, int(line.split()[1]) // (1536 * 1024)))
    except (OSError, ValueError, IndexError):
        pass
    return max(1, processors)


class BuildWithLibrary(build_py):
    """build_py, then the C library built and copied into the package, unless
    the machine has one."""

    def run(self):
        super().run()
        found = installed_library()
        if found is not None:
            print("korvo: using the installed %s; nothing to build" % found)
            return
        build = pathlib.Path(self.get_finalized_command("build").build_temp).resolve() / "cmake"
        cmake = shutil.which("cmake")
        if cmake is None:
            raise RuntimeError("korvo: building libkorvo.so needs cmake on PATH")
        configure = [cmake, "-S", str(CHECKOUT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                     "-DKORVO_TESTS=OFF", "-DKORVO_BENCH=OFF"]
        subprocess.run(configure, check=True)
        jobs = str(build_jobs())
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
