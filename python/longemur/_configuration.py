"""Configuration: read by the tools' reader, changed with the --set keys and
their checks, or made from a grid drawn in a notebook."""

import os

from . import _longemur

Configuration = _longemur.Configuration

_EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "examples")


def examples():
    """The names of the shipped example configurations."""
    return sorted(n for n in os.listdir(_EXAMPLES)
                  if os.path.isfile(os.path.join(_EXAMPLES, n, "configuration")))


def _read(path):
    """The configuration of the file at path, as longemur reads it."""
    return Configuration._read(os.fspath(path))


def _example(name):
    """The shipped example configuration name ("salle10", "couloir", ...)."""
    if name not in examples():
        raise _longemur.ConfigurationError(
            f"no shipped example {name!r}: the examples are {', '.join(examples())}")
    return _read(os.path.join(_EXAMPLES, name, "configuration"))


def _overrides(values):
    """The "KEY=VALUE" texts of --set for keyword values (haut_init for haut-init)."""
    texts = []
    for key, value in values.items():
        if isinstance(value, bool) or not isinstance(value, int):
            raise _longemur.OptionsError(f"--set {key}: expects an integer, got {value!r}")
        texts.append(f"{key.replace('_', '-')}={value}")
    return texts


def _set(self, **values):
    """A copy with the header values given, as --set KEY=VALUE gives them
    (keys: set_keys(); haut_init stands for haut-init), checked as longemur
    checks them."""
    return self._with(_overrides(values))


def _from_grid(grid, name="grid", **values):
    """A configuration of grid (a 2-D array [y, x], non-zero a wall) with the
    header values of the salle10 example, the count of cells to visit computed
    on the grid, then the values given (as set() takes them)."""
    import numpy
    cfg = Configuration._from_grid(numpy.asarray(grid), _example("salle10"), name)
    return cfg._with(_overrides(values)) if values else cfg


def _repr(self):
    where = self.path if self.path is not None else self.name
    extra = f" with {' '.join(self.overrides)}" if self.overrides else ""
    return f"<longemur.Configuration {where}{extra}: {self.width} x {self.height}>"


def _grid_svg(self, cell=None):
    """The grid as an SVG picture: walls dark, cells to visit shaded."""
    grid, visit = self.grid, self.to_visit
    h, w = grid.shape
    cell = cell or max(3, min(40, 800 // max(w, h)))
    parts = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{w * cell}" height="{h * cell}" '
             f'viewBox="0 0 {w * cell} {h * cell}"><g class="cells">']
    for y in range(h):
        for x in range(w):
            colour = "#333333" if grid[y, x] else "#f5c26b" if visit[y, x] else "#ffffff"
            parts.append(f'<rect x="{x * cell}" y="{y * cell}" width="{cell}" height="{cell}" '
                         f'fill="{colour}" stroke="#999999" stroke-width="0.5"/>')
    parts.append("</g></svg>")
    return "".join(parts)


Configuration.read = staticmethod(_read)
Configuration.example = staticmethod(_example)
Configuration.from_grid = staticmethod(_from_grid)
Configuration.set = _set
Configuration.__repr__ = _repr
Configuration.svg = _grid_svg
Configuration._repr_svg_ = _grid_svg
