"""The package installed, not in-tree: the wheel into a fresh venv, `pip
install .` of the tree, the Debian package python3-longemur unpacked."""

import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import longemur
import soutien

BUILD = os.environ["LONGEMUR_BUILD_DIR"]
CPACK = os.environ.get("LONGEMUR_CPACK", "/usr/bin/cpack")

# Run from a folder of its own by the installed interpreter: where the package
# was found, and that it works there.
PROBE = r"""
import json, longemur
cfg = longemur.Configuration.example("salle10").set(generations=2, pgms=40, immortels=4)
b = longemur.run_batch(cfg, seed=5)
print(json.dumps({"file": longemur.__file__, "runs": len(b.runs),
                  "check": int(longemur.check("Si(E, Ouest, Est)", cfg).complete),
                  "examples": longemur.examples()}))
"""


# pip reads no configuration of the machine's or the user's (no index, no links).
PIP_ENV = dict(os.environ, PIP_CONFIG_FILE=os.devnull, PIP_NO_INDEX="1",
               PIP_DISABLE_PIP_VERSION_CHECK="1")


def run(args, cwd, env=None):
    return subprocess.run(args, cwd=cwd, capture_output=True, text=True, env=env or PIP_ENV,
                          stdin=subprocess.DEVNULL)


def venv(folder):
    """A fresh venv of LONGEMUR_PYTHON that sees Debian's numpy and pandas."""
    r = run([sys.executable, "-I", "-m", "venv", "--system-site-packages", folder],
            os.path.dirname(folder))
    if r.returncode != 0:
        raise unittest.SkipTest("no venv (Debian: python3-venv): " + r.stderr[-300:])
    return os.path.join(folder, "bin", "python")


class Installed(unittest.TestCase):
    def setUp(self):
        self._dir = tempfile.TemporaryDirectory()
        self.dir = os.path.realpath(self._dir.name)
        self.elsewhere = os.path.join(self.dir, "elsewhere")
        os.mkdir(self.elsewhere)

    def tearDown(self):
        self._dir.cleanup()

    def probe(self, python, root):
        r = run([python, "-I", "-c", PROBE], self.elsewhere, soutien.module_env(PIP_ENV))
        self.assertEqual(r.returncode, 0, r.stderr)
        got = json.loads(r.stdout)
        self.assertTrue(got["file"].startswith(root + os.sep), got["file"])
        self.assertEqual(got["runs"], 30)
        self.assertEqual(got["check"], longemur.check("Si(E, Ouest, Est)",
                                                      longemur.Configuration.example("salle10")).complete)
        self.assertEqual(got["examples"], longemur.examples())

    def test_the_wheel_installs_into_a_fresh_venv_without_an_index(self):
        wheels = glob.glob(os.path.join(BUILD, "python", "dist", "longemur-*.whl"))
        self.assertEqual(len(wheels), 1, wheels)
        root = os.path.join(self.dir, "venv")
        python = venv(root)
        r = run([python, "-I", "-m", "pip", "install", "--no-index", "--no-cache-dir", wheels[0]],
                self.elsewhere)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.probe(python, root)
        # Its files are the package's, and its record lists them.
        r = run([python, "-I", "-m", "pip", "show", "-f", "longemur"], self.elsewhere)
        self.assertIn("longemur/_longemur.", r.stdout)
        self.assertIn("longemur/examples/salle10/configuration", r.stdout)

    def test_pip_installs_the_tree_through_its_own_backend(self):
        root = os.path.join(self.dir, "venv")
        python = venv(root)
        # The backend builds in the given folder: here the tests' own build,
        # up to date and never configured again, so that nothing is rebuilt
        # under running tests.
        r = run([python, "-I", "-m", "pip", "install", "--no-index", "--no-cache-dir",
                 "--config-settings", "build-dir=" + BUILD, soutien.SOURCE], self.elsewhere)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.probe(python, root)

    def test_the_debian_package_python3_longemur(self):
        for tool in ("/usr/bin/dpkg-deb", "/usr/bin/dpkg-shlibdeps", CPACK):
            if not os.path.exists(tool):
                self.skipTest(tool + " is not installed (Debian: dpkg-dev, cmake)")
        # The build packaged as it is (CPack's build step left out, as in the
        # package test of tests/installation).
        r = run([CPACK, "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"),
                 "-B", self.dir, "-D", "CPACK_PROJECT_CONFIG_FILE="], self.dir)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        arch = run(["/usr/bin/dpkg", "--print-architecture"], self.dir).stdout.strip()
        deb = os.path.join(self.dir, f"python3-longemur_{longemur.__version__}_{arch}.deb")
        self.assertTrue(os.path.isfile(deb), os.listdir(self.dir))
        self.assertTrue(os.path.isfile(
            os.path.join(self.dir, f"longemur_{longemur.__version__}_{arch}.deb")))
        fields = run(["/usr/bin/dpkg-deb", "-f", deb, "Package", "Depends", "Section"],
                     self.dir).stdout
        self.assertIn("Package: python3-longemur\n", fields)
        for p in ("python3,", "python3-numpy", "python3-pandas", "libc6", "libstdc++6"):
            self.assertIn(p, fields)
        listing = run(["/usr/bin/dpkg-deb", "-c", deb], self.dir).stdout
        files = sorted(line.split()[-1] for line in listing.splitlines()
                       if not line.startswith("d"))
        package = "./usr/lib/python3/dist-packages/longemur/"
        self.assertTrue(files and all(f.startswith(package) for f in files), files)
        names = sorted(f[len(package):] for f in files)
        expected = sorted([n for n in os.listdir(os.path.dirname(longemur.__file__))
                           if n.endswith(".py") or n.startswith("_longemur.")] +
                          ["examples/%s/configuration" % e for e in longemur.examples()])
        self.assertEqual(names, expected)
        unpacked = os.path.join(self.dir, "root")
        r = run(["/usr/bin/dpkg-deb", "-x", deb, unpacked], self.dir)
        self.assertEqual(r.returncode, 0, r.stderr)
        site = os.path.join(unpacked, "usr", "lib", "python3", "dist-packages")
        probe = "import sys; sys.path.insert(0, %r)\n" % site + PROBE
        r = run([sys.executable, "-I", "-c", probe], self.elsewhere, soutien.module_env(PIP_ENV))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(json.loads(r.stdout)["file"].startswith(site + os.sep))
