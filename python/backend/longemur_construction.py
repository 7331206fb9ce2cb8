"""The in-tree build backend of longemur (PEP 517), so that `pip install .`
needs no package index: it builds the Python module with CMake (against the
Python running pip) and hands pip the wheel the build packs (target
longemur_roue). It needs what the build needs: g++, cmake and Debian's
pybind11-dev, python3-dev, python3-wheel.

The config setting build-dir=DIR builds in DIR (kept; a folder configured
already is built as it is), otherwise in a temporary folder removed
afterwards."""

import glob
import os
import shutil
import subprocess
import sys
import tempfile

RACINE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def _cmake():
    cmake = shutil.which("cmake")
    if cmake is None:
        raise RuntimeError("longemur: cmake is needed to build the module (Debian: cmake)")
    return cmake


def _configure(dossier):
    """A new build of the module in dossier, against the Python running pip."""
    subprocess.run([_cmake(), "-S", RACINE, "-B", dossier, "-DCMAKE_BUILD_TYPE=Release",
                    "-DLONGEMUR_TESTS=OFF", "-DLONGEMUR_PYTHON_MODULE=ON",
                    "-DLONGEMUR_PYTHON=" + os.path.realpath(sys.executable)],
                   check=True, stdout=sys.stderr)


def _construit(dossier):
    """The wheel built in dossier: a folder configured already is built as it
    is, never configured again (it may be someone's build with its options)."""
    cache = os.path.join(dossier, "CMakeCache.txt")
    if not os.path.exists(cache):
        _configure(dossier)
    with open(cache, encoding="utf-8") as f:
        if "LONGEMUR_MODULE_PYTHON_CONSTRUIT:INTERNAL=ON" not in f.read():
            raise RuntimeError("longemur: the Python module is not built in %s: it needs "
                               "pybind11 and Python's headers (Debian: pybind11-dev python3-dev)"
                               % dossier)
    jobs = os.environ.get("LONGEMUR_JOBS") or str(os.cpu_count() or 2)
    subprocess.run([_cmake(), "--build", dossier, "--target", "longemur_roue", "-j", jobs],
                   check=True, stdout=sys.stderr)
    roues = glob.glob(os.path.join(dossier, "python", "dist", "longemur-*.whl"))
    if len(roues) != 1:
        raise RuntimeError("longemur: expected one wheel in %s/python/dist, found %d"
                           % (dossier, len(roues)))
    return roues[0]


def get_requires_for_build_wheel(config_settings=None):
    return []


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    dossier = (config_settings or {}).get("build-dir")
    temporaire = None
    if not dossier:
        temporaire = tempfile.mkdtemp(prefix="longemur-wheel-")
        dossier = temporaire
    try:
        roue = _construit(os.path.abspath(dossier))
        shutil.copy2(roue, wheel_directory)
        return os.path.basename(roue)
    finally:
        if temporaire is not None:
            shutil.rmtree(temporaire, ignore_errors=True)
