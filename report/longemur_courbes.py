#!/usr/bin/env python3
"""Draws the success curves of compared sets of longemur runs on one figure.

Usage: longemur_courbes.py [DATA.json] FIGURE.svg|FIGURE.png
(without DATA.json, the data is read from standard input)

DATA.json is what longemur-report --compare and longemur-sweep compare write
for --plot: for each side, its Kaplan-Meier estimate of P(M,i), the share of
runs successful by generation i (a run that never succeeds censored at its
last generation), and the pointwise 95% interval of each point. Each side is
one step curve with its interval shaded; a curve ends where its runs stop
being watched.

Exit status: 0 when the figure is written, 2 on bad arguments, 3 when
matplotlib cannot be imported (Debian package python3-matplotlib), 1 on any
other failure.
"""

import json
import sys

SANS_MATPLOTLIB = 3


def texte_simple(texte):
    """texte as matplotlib shows it literally: a "$" would open mathtext."""
    return texte.replace("$", r"\$")


def trace(donnees, sortie, plt):
    fig, ax = plt.subplots(figsize=(10, 6))
    ax.set_title("Success curves: " + texte_simple(donnees["title"]))
    for k, c in enumerate(donnees["curves"]):
        couleur = "C%d" % (k % 10)
        g = c["generation"]
        etiquette = "%s (%d of %d runs)" % (texte_simple(c["name"]), c["successes"], c["runs"])
        ax.step(g, c["P"], where="post", color=couleur, label=etiquette)
        bas = [float("nan") if v is None else v for v in c["low"]]
        haut = [float("nan") if v is None else v for v in c["high"]]
        ax.fill_between(g, bas, haut, step="post", color=couleur, alpha=0.15, linewidth=0)
    ax.set_xlabel("generation i")
    ax.set_ylabel("P(M,i): share of runs successful by generation i")
    ax.set_ylim(0, 1)
    ax.grid(True, alpha=0.3)
    ax.legend(loc="lower right", title="Kaplan-Meier, pointwise 95% interval shaded")
    fig.tight_layout()
    fig.savefig(sortie)
    plt.close(fig)


def main(argv):
    if len(argv) not in (2, 3) or not argv[-1].lower().endswith((".svg", ".png")):
        sys.stderr.write("usage: longemur_courbes.py [DATA.json] FIGURE.svg|FIGURE.png\n")
        return 2
    try:
        import matplotlib

        matplotlib.use("Agg")
        # Text stays text in SVG files, so labels can be searched and read.
        matplotlib.rcParams["svg.fonttype"] = "none"
        import matplotlib.pyplot as plt
    except ImportError as e:
        sys.stderr.write(
            "longemur_courbes.py: cannot import matplotlib (%s): install the package "
            "python3-matplotlib (apt-get install python3-matplotlib)\n" % e
        )
        return SANS_MATPLOTLIB
    try:
        if len(argv) == 3:
            with open(argv[1], encoding="utf-8") as f:
                donnees = json.load(f)
        else:
            donnees = json.load(sys.stdin)
        trace(donnees, argv[-1], plt)
    except (OSError, ValueError, KeyError, TypeError) as e:
        sys.stderr.write("longemur_courbes.py: %s\n" % e)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
