"""effort, compare and analyse: longemur-report's and longemur-analyse's own
tables, as DataFrames read from the CSV those tools write."""

import io
import os
import tempfile
import warnings

from . import _longemur


class ReportError(_longemur.Error):
    """A report or an analysis refused: the tool's message."""


def _source(x):
    """The file a report reads for x: a path, or a batch's log or output."""
    if hasattr(x, "log") and hasattr(x, "output"):
        if x.log is not None:
            return x.log
        if x.output is not None:
            return x.output
        raise ReportError("this batch kept no file: run it with log= or output= to report on it")
    return os.fspath(x)


def _run(command, tool, arguments):
    status, out, err = command(arguments)
    message = "\n".join(line[len(tool) + 2:] if line.startswith(tool + ": ") else line
                        for line in err.splitlines())
    if status != 0:
        raise ReportError(message or f"{tool} ended with status {status}")
    for line in message.splitlines():
        warnings.warn(line, stacklevel=3)
    return out


def _frame(csv):
    import pandas
    return pandas.read_csv(io.StringIO(csv))


def _options(z, config):
    args = []
    if config is not None:
        args += ["--config", os.fspath(config.path if hasattr(config, "path") else config)]
    if z is not None:
        args += ["--z", repr(float(z))]
    return args


def effort(*batches, z=None, config=None):
    """The computational effort table of longemur-report over the batches
    given (logs, text outputs, folders of logs or Batch objects, pooled), as
    `longemur-report ... --csv` writes it; config names the configuration a
    text output ran on, z the probability wanted (default 0.99)."""
    if not batches:
        raise ReportError("effort needs a batch: a log, a text output or a folder of logs")
    args = [_source(b) for b in batches] + _options(z, config) + ["--csv", "-"]
    return _frame(_run(_longemur._report, "longemur-report", args))


def compare(baseline, other, z=None, config=None):
    """The comparison of longemur-report --compare A B (B's runs against the
    baseline A's, each a log, a text output, a folder of logs or a Batch), as
    its --csv writes it."""
    args = ["--compare", _source(baseline), _source(other)] + _options(z, config) + ["--csv", "-"]
    return _frame(_run(_longemur._report, "longemur-report", args))


class Analysis:
    """longemur-analyse of a batch: its text, and its tables generations and classes."""

    def __init__(self, text, generations, classes):
        self.text = text
        self.generations = generations
        self.classes = classes

    def __repr__(self):
        return f"<longemur.Analysis: {len(self.generations)} generations, {len(self.classes)} classes>"


def analyse(log, runs=None, jobs=1, grids=()):
    """Every run of the batch log records replayed and measured exactly, as
    longemur-analyse LOG --csv writes it: runs "all" or like "0,3,5-7"."""
    args = [_source(log), "--jobs", str(int(jobs))]
    if runs is not None:
        args += ["--runs", runs if isinstance(runs, str) else ",".join(str(int(r)) for r in runs)]
    for g in grids:
        args += ["--grids", os.fspath(g.path if hasattr(g, "path") else g)]
    with tempfile.TemporaryDirectory(prefix="longemur-analyse-") as d:
        text = _run(_longemur._analyse, "longemur-analyse", args + ["--csv", d])
        with open(os.path.join(d, "generations.csv"), encoding="utf-8") as f:
            generations = _frame(f.read())
        with open(os.path.join(d, "classes.csv"), encoding="utf-8") as f:
            classes = _frame(f.read())
    return Analysis(text, generations, classes)
