"""The checker's pictures, and how a notebook shows programs, checks and walks."""

from . import _longemur
from ._configuration import Configuration


def _start(w):
    return (int(w[0]), int(w[1]))


def svg(program, configuration, walks=(), walk_lines=True):
    """The picture longemur-check --svg draws: the walk score of program from
    every start of configuration's grid, with the walks from the starts
    walks ((x, y) each), as SVG text."""
    if isinstance(program, str):
        program = _longemur.Program(program)
    return _longemur._svg(program, configuration, [_start(w) for w in walks], walk_lines)


def _program_svg(self):
    # A program alone is shown on the shipped salle10 room.
    return svg(self, Configuration.example("salle10"))


_longemur.Program._repr_svg_ = _program_svg
_longemur.Check._repr_svg_ = lambda self: svg(self.program, self.configuration)
_longemur.Check.svg = lambda self, walks=(): svg(self.program, self.configuration, walks)
_longemur.Walk._repr_svg_ = lambda self: svg(self.program, self.configuration, [self.start])
_longemur.Walk.svg = lambda self: svg(self.program, self.configuration, [self.start])
