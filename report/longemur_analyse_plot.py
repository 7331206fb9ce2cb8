#!/usr/bin/env python3
"""Draws one figure of the exact analysis of a longemur batch.

Usage: longemur_analyse_plot.py DATA.json FIGURE.svg|FIGURE.png

DATA.json is what longemur-analyse writes for --plot: the runs' measures per
generation and the figure to draw ("figure"):
  diversity  distinct trees, functions, behaviours and score maps;
  size       the mean size split into effective, ineffective and unreached nodes;
  fitness    the best score as sampled against the exact best expected score;
  descent    the line of descent of one optimal program, step by step.
The first three show, per generation, the median over the runs still running
in its band from the first to the third quartile, and every run faint behind.

Exit status: 0 when the figure is written, 2 on bad arguments, 3 when
matplotlib cannot be imported (Debian package python3-matplotlib), 1 on any
other failure.
"""

import json
import sys
import textwrap

SANS_MATPLOTLIB = 3

COULEURS = ["tab:blue", "tab:orange", "tab:green", "tab:red", "tab:purple"]


def texte_simple(texte):
    """texte as matplotlib shows it literally: a "$" would open mathtext."""
    return texte.replace("$", r"\$")


def bande(ax, runs, champ, couleur, nom, numpy):
    """The median of champ over the runs still running at each generation, its
    band from the first to the third quartile, and every run faint behind."""
    longueur = max((len(r[champ]) for r in runs), default=0)
    if longueur == 0:
        return
    finesse = max(0.04, min(0.4, 6.0 / max(len(runs), 1)))
    for r in runs:
        ax.plot(range(len(r[champ])), r[champ], color=couleur, linewidth=0.5, alpha=finesse)
    table = numpy.full((len(runs), longueur), numpy.nan)
    for k, r in enumerate(runs):
        table[k, : len(r[champ])] = r[champ]
    q1, mediane, q3 = numpy.nanpercentile(table, [25, 50, 75], axis=0)
    x = numpy.arange(longueur)
    ax.fill_between(x, q1, q3, color=couleur, alpha=0.25, linewidth=0)
    ax.plot(x, mediane, color=couleur, linewidth=2, label=nom + ", median (band: quartiles)")


def titre(fig, donnees, quoi):
    fig.suptitle(
        "%s\n%d runs replayed"
        % (textwrap.fill(quoi + " of " + texte_simple(donnees["title"]), 90), len(donnees["runs"]))
    )


def diversite(donnees, plt, numpy):
    fig, axes = plt.subplots(2, 2, figsize=(11, 8), sharex=True)
    champs = [
        ("trees", "distinct trees"),
        ("functions", "distinct functions (256 readings)"),
        ("behaviours", "distinct behaviours (the grid's readings)"),
        ("score_maps", "distinct score maps"),
    ]
    for ax, (champ, nom), couleur in zip(axes.flat, champs, COULEURS):
        bande(ax, donnees["runs"], champ, couleur, nom, numpy)
        ax.set_ylabel("programs")
        ax.set_title(nom, fontsize="medium")
        ax.grid(True, alpha=0.3)
    for ax in axes[1]:
        ax.set_xlabel("generation")
    titre(fig, donnees, "Exact diversity")
    return fig


def tailles(donnees, plt, numpy):
    fig, axes = plt.subplots(4, 1, figsize=(10, 11), sharex=True)
    champs = [
        ("size", "mean size"),
        ("effective", "effective nodes"),
        ("ineffective", "ineffective nodes (reached, never change the result)"),
        ("unreached_on_grid", "nodes no reading of the grid reaches"),
    ]
    for ax, (champ, nom), couleur in zip(axes, champs, COULEURS):
        bande(ax, donnees["runs"], champ, couleur, nom, numpy)
        ax.set_ylabel("nodes")
        ax.legend(loc="upper left", fontsize="small", frameon=False)
        ax.grid(True, alpha=0.3)
    axes[-1].set_xlabel("generation")
    titre(fig, donnees, "Program size, split")
    return fig


def valeur(donnees, plt, numpy):
    fig, ax = plt.subplots(figsize=(10, 6))
    bande(ax, donnees["runs"], "best", "tab:blue", "best score as sampled", numpy)
    bande(ax, donnees["runs"], "exact_best", "tab:red", "exact best expected score", numpy)
    ax.axhline(donnees["optimum"], color="black", linestyle=":", linewidth=1,
               label="optimum = %d" % donnees["optimum"])
    ax.set_xlabel("generation")
    ax.set_ylabel("score")
    ax.grid(True, alpha=0.3)
    ax.legend(loc="lower right", fontsize="small")
    titre(fig, donnees, "Sampled against exact fitness")
    return fig


def descente(donnees, plt, numpy):
    d = donnees["descent"]
    fig, (haut, bas) = plt.subplots(2, 1, figsize=(10, 8), sharex=True)
    etapes = d["steps"]
    x = [e["generation"] for e in etapes]
    haut.plot(x, [e["exact"] for e in etapes], color="gray", linewidth=1)
    effets = [("none", "black", "generation 0"), ("neutral", "tab:gray", "neutral"),
              ("silent", "tab:blue", "silent"), ("better", "tab:green", "better"),
              ("worse", "tab:red", "worse")]
    for effet, couleur, nom in effets:
        points = [(e["generation"], e["exact"]) for e in etapes if e["effect"] == effet]
        if points:
            haut.plot([p[0] for p in points], [p[1] for p in points], linestyle="none",
                      marker="o", markersize=5, color=couleur, label=nom)
    haut.axhline(donnees["optimum"], color="black", linestyle=":", linewidth=1,
                 label="optimum = %d" % donnees["optimum"])
    haut.set_ylabel("exact expected score")
    haut.legend(loc="lower right", fontsize="small")
    haut.grid(True, alpha=0.3)
    bas.step(x, [e["size"] for e in etapes], where="post", color="tab:purple")
    bas.set_ylabel("size (nodes)")
    bas.set_xlabel("generation")
    bas.grid(True, alpha=0.3)
    fig.suptitle(
        "%s\nrun %d, position %d: %d steps"
        % (textwrap.fill("Line of descent in " + texte_simple(donnees["title"]), 90),
           d["run"], d["position"], len(etapes))
    )
    return fig


FIGURES = {"diversity": diversite, "size": tailles, "fitness": valeur, "descent": descente}


def main(argv):
    if len(argv) != 3 or not argv[2].lower().endswith((".svg", ".png")):
        sys.stderr.write("usage: longemur_analyse_plot.py DATA.json FIGURE.svg|FIGURE.png\n")
        return 2
    try:
        import matplotlib

        matplotlib.use("Agg")
        # Text stays text in SVG files; no date or random ids in them.
        matplotlib.rcParams["svg.fonttype"] = "none"
        matplotlib.rcParams["svg.hashsalt"] = "longemur"
        import matplotlib.pyplot as plt
        import numpy
    except ImportError as e:
        sys.stderr.write(
            "longemur_analyse_plot.py: cannot import matplotlib (%s): install the package "
            "python3-matplotlib (apt-get install python3-matplotlib)\n" % e
        )
        return SANS_MATPLOTLIB
    try:
        with open(argv[1], encoding="utf-8") as f:
            donnees = json.load(f)
        fig = FIGURES[donnees["figure"]](donnees, plt, numpy)
        fig.tight_layout()
        fig.savefig(argv[2], metadata={"Date": None})
        plt.close(fig)
    except (OSError, ValueError, KeyError, TypeError, IndexError) as e:
        sys.stderr.write("longemur_analyse_plot.py: %s\n" % e)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
