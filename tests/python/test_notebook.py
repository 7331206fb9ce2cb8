"""The example notebook run as a user runs it: jupyter nbconvert --execute
with the kernel of a venv that has the wheel installed."""

import glob
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

import soutien

BUILD = os.environ["LONGEMUR_BUILD_DIR"]
NBCONVERT = "/usr/bin/jupyter-nbconvert"


class Notebook(unittest.TestCase):
    def test_the_example_notebook_runs_and_shows_a_picture_and_the_runs(self):
        if not os.path.exists(NBCONVERT):
            self.skipTest("jupyter-nbconvert is not installed (Debian: jupyter-nbconvert)")
        with tempfile.TemporaryDirectory() as d:
            d = os.path.realpath(d)
            env = dict(os.environ, PIP_CONFIG_FILE=os.devnull, PIP_NO_INDEX="1",
                       JUPYTER_CONFIG_DIR=os.path.join(d, "config"),
                       JUPYTER_DATA_DIR=os.path.join(d, "data"),
                       JUPYTER_RUNTIME_DIR=os.path.join(d, "runtime"),
                       IPYTHONDIR=os.path.join(d, "ipython"),
                       JUPYTER_PATH=os.path.join(d, "venv", "share", "jupyter"), HOME=d)

            def run(*args, loads_module=False):
                r = subprocess.run(list(args), cwd=d,
                                   env=soutien.module_env(env) if loads_module else env,
                                   capture_output=True, text=True,
                                   stdin=subprocess.DEVNULL, timeout=600)
                self.assertEqual(r.returncode, 0, r.stdout[-2000:] + r.stderr[-4000:])
                return r

            run(sys.executable, "-I", "-m", "venv", "--system-site-packages", "venv")
            python = os.path.join(d, "venv", "bin", "python")
            wheel = glob.glob(os.path.join(BUILD, "python", "dist", "longemur-*.whl"))[0]
            run(python, "-I", "-m", "pip", "install", "--no-index", "--no-cache-dir", wheel)
            run(python, "-I", "-m", "ipykernel", "install", "--prefix", os.path.join(d, "venv"),
                "--name", "longemur-venv")
            shutil.copy(os.path.join(soutien.SOURCE, "examples", "longemur.ipynb"), d)
            run(NBCONVERT, "--to", "notebook", "--execute",
                "--ExecutePreprocessor.kernel_name=longemur-venv",
                "--ExecutePreprocessor.timeout=300", "--output", "ran.ipynb", "longemur.ipynb",
                loads_module=True)
            with open(os.path.join(d, "ran.ipynb"), encoding="utf-8") as f:
                notebook = json.load(f)
        outputs = [o for c in notebook["cells"] if c["cell_type"] == "code" for o in c["outputs"]]
        self.assertFalse([o for o in outputs if o.get("output_type") == "error"])
        pictures = [o["data"]["image/svg+xml"] for o in outputs
                    if "image/svg+xml" in o.get("data", {})]
        self.assertGreaterEqual(len(pictures), 3)
        for p in pictures:
            root = ET.fromstring("".join(p) if isinstance(p, list) else p)
            self.assertTrue(root.tag.endswith("svg"))
        tables = ["".join(o["data"]["text/html"]) for o in outputs
                  if "text/html" in o.get("data", {})]
        runs = [t for t in tables if "best_program" in t]
        self.assertEqual(len(runs), 1)
        body = runs[0].split("<tbody>", 1)[1].split("</tbody>", 1)[0]
        self.assertEqual(len(re.findall(r"<tr\b", body)), 30)
