"""run_batch, resume, read_log and read_output: longemur's batch made by its
own code, its records read back by its one checked log reader, as
DataFrames."""

import html
import json
import os
import tempfile
import warnings

from . import _longemur

# How often the caller's thread looks at the batch: callbacks and Ctrl-C are
# heard within this many seconds.
_POLL = 0.05

def _frame(table):
    """A table of the module ({"columns": {name: values}, "nullable": names})
    as a DataFrame: seeds as unsigned 64-bit integers, the integer columns that
    may have gaps (a failed run has no generation) as pandas' Int64."""
    import pandas
    frame = pandas.DataFrame(table["columns"])
    nullable = set(table["nullable"])
    for name in frame.columns:
        if name == "seed":
            frame[name] = frame[name].astype("uint64")
        elif name in nullable:
            frame[name] = frame[name].astype("Int64")
    return frame


class Batch:
    """A batch of 30 runs: its first seed, summary, exact text output and
    tables (DataFrames): runs, generations, optimal."""

    def __init__(self, tables, text, log=None, output=None, stopped=False, warnings_text=""):
        self.seed = tables.get("seed")
        self.summary = tables.get("summary")
        self.complete = bool(tables.get("complete", True))
        self.stopped = stopped
        self.text = text
        self.log = log
        self.output = output
        self.warnings = warnings_text
        self.runs = _frame(tables["runs"])
        self.generations = _frame(tables["generations"])
        self.optimal = _frame(tables["optimal"])

    def __repr__(self):
        found = int(self.runs["success"].sum()) if len(self.runs) else 0
        state = "complete" if self.complete else "stopped" if self.stopped else "unfinished"
        return (f"<longemur.Batch seed {self.seed}: {len(self.runs)} runs, {found} successful, "
                f"{state}>")

    def _repr_html_(self):
        found = int(self.runs["success"].sum()) if len(self.runs) else 0
        head = (f"<p><b>longemur batch</b>, first seed {html.escape(str(self.seed))}: "
                f"{len(self.runs)} runs, {found} successful"
                f"{'' if self.complete else ' (not complete)'}</p>")
        return head + self.runs.to_html(index=False, na_rep="")


def _configuration_file(configuration, log, folder):
    """The file and overrides a batch reads: the configuration's own file, or
    its text written into folder when it was made in memory."""
    if isinstance(configuration, (str, os.PathLike)):
        return os.fspath(configuration), []
    if configuration.path is not None:
        return configuration.path, configuration.overrides
    if log is not None:
        raise _longemur.ConfigurationError(
            f"the configuration {configuration.name} was made in memory: write it with "
            ".write(path) and read it back, so that the log names a file a resume can read")
    path = os.path.join(folder, "configuration")
    configuration.write(path)
    return path, []


def _call(callback, record):
    return callback is not None and callback(record) is True


def _hear(lines, on_generation, on_run):
    """Hands each generation and run record of lines to its callback; true
    when one returned True."""
    stop = False
    for line in lines:
        record = json.loads(line)
        kind = record.get("record")
        if kind == "generation":
            stop = _call(on_generation, record) or stop
        elif kind == "run":
            stop = _call(on_run, record) or stop
    return stop


def _drive(batch, on_generation, on_run):
    """Runs batch to its end on its own thread. With callbacks, the batch waits
    at each write to its log until they have heard the new records here; one
    returning True stops it there, as a signal arriving at that write would.
    An exception here (Ctrl-C: KeyboardInterrupt) stops it the same way.
    Returns "complete" or "stopped" once its thread has ended."""
    batch.start()
    try:
        while not batch.wait(_POLL):
            lines = batch.new_lines()
            if lines:
                batch.proceed(_hear(lines, on_generation, on_run))
    except BaseException:
        batch.stop()
        batch.join()
        raise
    return batch.join()


def _finish(batch, state, output):
    tables = _longemur._read_log(batch.log, state != "complete")
    text = batch.text()
    notes = batch.warnings()
    for line in notes.splitlines():
        warnings.warn(line, stacklevel=3)
    return Batch(tables, text, None if batch.temporary_log else batch.log, output,
                 state == "stopped", notes)


def _seed(seed):
    if seed is None:
        return None
    if isinstance(seed, bool) or not isinstance(seed, int) or not 0 <= seed < 2 ** 64:
        raise _longemur.OptionsError(f"--seed expects an unsigned 64-bit integer, got {seed!r}")
    return seed


def _steps(n):
    """max_steps as --max-steps reads it: an integer count of walk steps."""
    if n is None:
        return None
    if isinstance(n, bool) or not isinstance(n, (int, float)) or n != int(n):
        raise _longemur.OptionsError(f"--max-steps expects a number of walk steps, got {n!r}")
    return str(int(n))


def _path(p):
    return None if p is None else os.fspath(p)


def _listens(on_generation, on_run):
    return on_generation is not None or on_run is not None


def run_batch(configuration, seed=None, jobs=1, log=None, output=None, on_generation=None,
              on_run=None, progress=False, replace=False, max_steps=None):
    """The batch longemur makes of configuration (a Configuration or a path):
    the same runs, text and log as `longemur --config ... --seed seed --jobs
    jobs [--log log] [--output output]`. Without a seed, one is drawn from the
    system (Batch.seed). on_generation and on_run receive each generation and
    run record of the log (dicts) on this thread as the log gets it, the batch
    waiting meanwhile; one returning True stops the batch exactly where a
    signal arriving then would (Batch.stopped; a log given can be resumed).
    A log or output that holds an older batch's log or output is refused
    (OutputError) unless replace is true, as `--replace` does. A batch that
    states more walk steps than max_steps (default 1e12, `--max-steps`) is
    refused (ConfigurationError) before it starts.
    Ctrl-C stops it at its next whole record and raises KeyboardInterrupt."""
    with tempfile.TemporaryDirectory(prefix="longemur-python-") as folder:
        path, overrides = _configuration_file(configuration, log, folder)
        batch = _longemur._Batch(path, list(overrides), _seed(seed), int(jobs), _path(log),
                                 _path(output), bool(progress), None,
                                 _listens(on_generation, on_run), replace=bool(replace),
                                 max_steps=_steps(max_steps))
        state = _drive(batch, on_generation, on_run)
        return _finish(batch, state, _path(output))


def resume(log, output=None, jobs=1, on_generation=None, on_run=None, progress=False,
           max_steps=None):
    """Continues the stopped batch that log records, as `longemur --resume log
    [--output output]` does: the log (and the output file) end as the batch
    run at once would have left them. Batch.text is what this call wrote, the
    whole output when output is given."""
    batch = _longemur._Batch(None, [], None, int(jobs), None, _path(output), bool(progress),
                             _path(log), _listens(on_generation, on_run),
                             max_steps=_steps(max_steps))
    state = _drive(batch, on_generation, on_run)
    return _finish(batch, state, _path(output))


def read_log(path, unfinished=False):
    """The batch a log records, read by longemur's checked log reader;
    unfinished accepts a log that stops after a whole record."""
    tables = _longemur._read_log(os.fspath(path), bool(unfinished))
    return Batch(tables, None, os.fspath(path))


def read_output(path):
    """The batch a text output holds (no seeds nor timing: a log has them)."""
    tables = _longemur._read_output(os.fspath(path))
    tables["complete"] = True
    return Batch(tables, tables["text"], None, os.fspath(path))
