"""longemur in Python: the engine, the checker and the batch records of the
longemur tools, through the same C++ libraries the tools run.

    import longemur
    cfg = longemur.Configuration.example("salle10").set(generations=5)
    batch = longemur.run_batch(cfg, seed=1)
    batch.runs            # a DataFrame, one row per run
    p = longemur.Program("Si(E, Ouest, Est)")
    longemur.check(p, cfg).scores

See docs/python.md of the project for the whole interface.
"""

from ._longemur import (
    DECISIONS,
    Check,
    ConfigurationError,
    EngineError,
    Error,
    LimitError,
    LogError,
    OptionsError,
    OutputError,
    Program,
    ProgramError,
    ResumeError,
    Walk,
    __version__,
    set_keys,
)
from . import _longemur
from ._configuration import Configuration, examples
from ._pictures import svg
from ._batch import Batch, read_log, read_output, resume, run_batch
from ._rapports import Analysis, ReportError, analyse, compare, effort


def _program(p):
    return p if isinstance(p, Program) else Program(p)


def check(program, configuration):
    """The walk score of program (a Program or its text) from every start of
    configuration's grid, as longemur-check computes it."""
    return _longemur.check(_program(program), configuration)


def walk(program, configuration, start):
    """The walk of program from start (x, y) on configuration's grid, step by
    step, as longemur-check --walk X,Y makes it."""
    return _longemur.walk(_program(program), configuration, (int(start[0]), int(start[1])))

__all__ = [
    "Analysis", "Batch", "Check", "Configuration", "ConfigurationError", "DECISIONS", "EngineError", "Error",
    "LimitError", "LogError", "OptionsError", "OutputError", "Program", "ProgramError",
    "ReportError", "ResumeError", "Walk", "analyse", "check", "compare", "effort", "examples", "read_log", "read_output", "resume", "run_batch",
    "set_keys", "svg", "walk",
]
