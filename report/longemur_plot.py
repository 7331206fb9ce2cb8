#!/usr/bin/env python3
"""Draws the computational-effort figure of a longemur batch.

Usage: longemur_plot.py DATA.json FIGURE.svg|FIGURE.png

DATA.json is what longemur-report writes for --plot. The figure has two
panels over the generations: on top the cumulative success probability
P(M,i) (left axis) and the effort I(M,i,z) (right axis), with the minimum
marked; below, the median and the quartiles of the runs' best scores, the
median of their mean scores, and every run's best score faint behind.

Exit status: 0 when the figure is written, 2 on bad arguments, 3 when
matplotlib cannot be imported (Debian package python3-matplotlib), 1 on any
other failure.
"""

import json
import sys
import textwrap

SANS_MATPLOTLIB = 3


def texte_simple(texte):
    """texte as matplotlib shows it literally: a "$" would open mathtext."""
    return texte.replace("$", r"\$")


def trace(donnees, sortie, plt, FuncFormatter, numpy):
    generations = donnees["generations"]
    z = "{:.15g}".format(donnees["z"])
    fig, (haut, bas) = plt.subplots(
        2, 1, figsize=(10, 9), sharex=True, gridspec_kw={"height_ratios": [1, 1.2]}
    )
    # The inputs' names wrapped, the counts on a line of their own: a long
    # title would run past both edges of the figure.
    fig.suptitle(
        "%s\n%d runs, %d successful, M = %d, z = %s"
        % (
            textwrap.fill("Computational effort of " + texte_simple(donnees["title"]), 90),
            donnees["runs"],
            donnees["successful"],
            donnees["M"],
            z,
        )
    )

    # Top panel: P(M,i) as a step curve on the left axis, I(M,i,z) on the right.
    haut.step(generations, donnees["P"], where="post", color="tab:blue", label="P(M,i)")
    haut.set_ylim(-0.02, 1.02)
    haut.set_ylabel("P(M,i): probability of success by generation i", color="tab:blue")
    haut.tick_params(axis="y", labelcolor="tab:blue")
    haut.grid(True, alpha=0.3)
    effort = haut.twinx()
    points = [(g, i) for g, i in zip(generations, donnees["I"]) if i is not None]
    if points:
        effort.plot(
            [g for g, _ in points],
            [i for _, i in points],
            color="tab:red",
            marker=".",
            label="I(M,i,z)",
        )
    minimum = donnees["minimum"]
    if minimum is not None:
        effort.plot(
            [minimum["generation"]],
            [minimum["I"]],
            linestyle="none",
            marker="o",
            markersize=10,
            markerfacecolor="none",
            markeredgecolor="black",
            label="minimum I = %d at generation %d" % (minimum["I"], minimum["generation"]),
        )
    effort.set_ylabel("I(M,i,z): programs to evaluate (z = %s)" % z, color="tab:red")
    effort.tick_params(axis="y", labelcolor="tab:red")
    effort.set_ylim(bottom=0)
    # Whole numbers with thousands separators, rather than a "1e6" offset.
    effort.yaxis.set_major_formatter(FuncFormatter(lambda v, _: "{:,.0f}".format(v)))
    # The legends sit above their panels, where they hide no curve.
    lignes = haut.get_legend_handles_labels()
    lignes_effort = effort.get_legend_handles_labels()
    haut.legend(lignes[0] + lignes_effort[0], lignes[1] + lignes_effort[1],
                loc="lower center", bbox_to_anchor=(0.5, 1.0), ncol=3, frameon=False)
    if not points:
        effort.set_yticks([])
        haut.text(
            0.5, 0.5, "no run found an optimal program: no effort",
            transform=haut.transAxes, ha="center",
        )

    # Bottom panel: across the runs, per generation, the median best score in
    # its band from the first to the third quartile, the median mean score,
    # and every run's best score faint behind them, so that 30 runs read as
    # well as 300. A run that has ended (on an optimal program) counts with its
    # last scores in the generations after its end.
    series = donnees["series"]
    longueur = max((len(s["best"]) for s in series), default=0)
    x = list(range(longueur))
    finesse = max(0.04, min(0.4, 6.0 / max(len(series), 1)))
    for s in series:
        bas.plot(range(len(s["best"])), s["best"], color="tab:blue", linewidth=0.6,
                 alpha=finesse)

    def prolonge(valeurs):
        valeurs = [float("nan") if v is None else v for v in valeurs]
        return valeurs + [valeurs[-1]] * (longueur - len(valeurs)) if valeurs else []

    meilleurs = [prolonge(s["best"]) for s in series if s["best"]]
    moyens = [prolonge(s["mean"]) for s in series if s["mean"]]
    if meilleurs:
        q1, mediane, q3 = numpy.nanpercentile(numpy.array(meilleurs, dtype=float),
                                              [25, 50, 75], axis=0)
        bas.fill_between(x, q1, q3, color="tab:blue", alpha=0.25, linewidth=0,
                         label="best score, first to third quartile of the runs")
        bas.plot(x, mediane, color="tab:blue", linewidth=2, label="best score, median of the runs")
        bas.plot(x, numpy.nanmedian(numpy.array(moyens, dtype=float), axis=0), color="tab:orange",
                 linewidth=1.5, linestyle="--", label="mean score, median of the runs")
    bas.plot([], [], color="tab:blue", linewidth=0.6, alpha=0.5,
             label="best score of each run (%d runs)" % len(series))
    if donnees["optimum"] is not None:
        bas.axhline(donnees["optimum"], color="black", linestyle=":", linewidth=1,
                    label="optimum = %d" % donnees["optimum"])
    bas.set_xlabel("generation i")
    bas.set_ylabel("score")
    bas.grid(True, alpha=0.3)
    bas.legend(loc="lower center", bbox_to_anchor=(0.5, 1.0), ncol=2, frameon=False,
               fontsize="small")
    haut.tick_params(labelbottom=True)
    haut.set_xlabel("generation i")
    if generations:
        bas.set_xlim(-0.5, max(generations) + 0.5)

    fig.tight_layout()
    fig.savefig(sortie)
    plt.close(fig)


def main(argv):
    if len(argv) != 3 or not argv[2].lower().endswith((".svg", ".png")):
        sys.stderr.write("usage: longemur_plot.py DATA.json FIGURE.svg|FIGURE.png\n")
        return 2
    try:
        import matplotlib

        matplotlib.use("Agg")
        # Text stays text in SVG files, so labels can be searched and read.
        matplotlib.rcParams["svg.fonttype"] = "none"
        import matplotlib.pyplot as plt
        from matplotlib.ticker import FuncFormatter
        import numpy
    except ImportError as e:
        sys.stderr.write(
            "longemur_plot.py: cannot import matplotlib (%s): install the package "
            "python3-matplotlib (apt-get install python3-matplotlib)\n" % e
        )
        return SANS_MATPLOTLIB
    try:
        with open(argv[1], encoding="utf-8") as f:
            donnees = json.load(f)
        trace(donnees, argv[2], plt, FuncFormatter, numpy)
    except (OSError, ValueError, KeyError, TypeError) as e:
        sys.stderr.write("longemur_plot.py: %s\n" % e)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
