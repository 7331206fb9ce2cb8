"""Runs one test module of tests/python against the package built in PACKAGE.

usage: python3 -I lance.py PACKAGE MODULE

PACKAGE is the folder holding the package longemur (BUILD/python); MODULE the
file name of the tests, without .py. The tools are found in the folder named
by the environment variable LONGEMUR_BIN_DIR. Under the sanitizers,
LONGEMUR_PRECHARGE names what LD_PRELOAD holds for this process."""

import importlib.util
import os
import sys
import unittest


def main():
    package, module = sys.argv[1], sys.argv[2]
    # Under the sanitizers this process starts with the runtime preloaded; the
    # processes it starts have it only where they load the module
    # (soutien.module_env), never a tool such as cpack or pip.
    if os.environ.get("LONGEMUR_PRECHARGE"):
        os.environ.pop("LD_PRELOAD", None)
    here = os.path.dirname(os.path.abspath(__file__))
    sys.path[:0] = [package, here]
    chargement = importlib.util.spec_from_file_location(module, os.path.join(here, module + ".py"))
    tests = importlib.util.module_from_spec(chargement)
    sys.modules[module] = tests
    chargement.loader.exec_module(tests)
    suite = unittest.defaultTestLoader.loadTestsFromModule(tests)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)


main()
