"""What the Python tests share: the tools built beside the package, and the
comparison of logs apart from how and when a batch ran."""

import json
import os
import subprocess

BIN = os.environ["LONGEMUR_BIN_DIR"]
SOURCE = os.environ["LONGEMUR_SOURCE_DIR"]

# The fields that say when and how a batch ran, not what it computed.
TIMING = {"started", "elapsed", "cpu", "command", "jobs", "runs_at_a_time", "cpus"}


# Under the sanitizers: what a process loading the instrumented module must
# have preloaded (the sanitizer's runtime first); empty otherwise.
PRELOAD = os.environ.get("LONGEMUR_PRECHARGE", "")


def module_env(env=None, *more):
    """env (os.environ by default) for a process that loads the module, with
    the libraries more preloaded after the sanitizer's runtime."""
    env = dict(os.environ if env is None else env)
    preload = ":".join(p for p in (PRELOAD, *more) if p)
    if preload:
        env["LD_PRELOAD"] = preload
    return env


def tool(name, *args, cwd=None, check=True):
    """Runs the built tool name with args; its completed process."""
    return subprocess.run([os.path.join(BIN, name), *args], cwd=cwd, capture_output=True,
                          check=check, stdin=subprocess.DEVNULL)


def example(name):
    return os.path.join(SOURCE, "examples", name, "configuration")


def records(path):
    """The records of the log at path without their timing fields."""
    with open(path, encoding="utf-8") as f:
        return [{k: v for k, v in json.loads(line).items() if k not in TIMING} for line in f]


def read(path):
    with open(path, "rb") as f:
        return f.read()
