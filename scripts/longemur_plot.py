#!/usr/bin/env python3
"""Draws the computational-effort figure of a longemur batch.

Usage: longemur_plot.py DATA.json FIGURE.svg|FIGURE.png

DATA.json is what longemur-report writes for --plot. The figure has two
panels over the generations: on top the cumulative success probability
P(M,i) (left axis) and the effort I(M,i,z) (right axis), with the minimum
marked; below, the best and the mean score of every run.

Exit status: 0 when the figure is written, 2 on bad arguments, 3 when
matplotlib cannot be imported (Debian package python3-matplotlib), 1 on any
other failure.
"""

import json
import sys

SANS_MATPLOTLIB = 3


def trace(donnees, sortie, plt, FuncFormatter):
    generations = donnees["generations"]
    z = "{:.15g}".format(donnees["z"])
    fig, (haut, bas) = plt.subplots(
        2, 1, figsize=(10, 9), sharex=True, gridspec_kw={"height_ratios": [1, 1.2]}
    )
    fig.suptitle(
        "Computational effort of %s: %d runs, %d successful, M = %d, z = %s"
        % (donnees["title"], donnees["runs"], donnees["successful"], donnees["M"], z)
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

    # Bottom panel: every run's best (solid) and mean (dashed) score.
    couleurs = plt.get_cmap("viridis")
    series = donnees["series"]
    for k, s in enumerate(series):
        couleur = couleurs(k / max(len(series) - 1, 1))
        x = list(range(len(s["best"])))
        bas.plot(x, s["best"], color=couleur, linewidth=1, alpha=0.8)
        moyennes = [float("nan") if m is None else m for m in s["mean"]]
        bas.plot(x, moyennes, color=couleur, linewidth=1, linestyle="--", alpha=0.6)
        if s["success"] is not None:
            bas.plot([s["success"]], [s["best"][s["success"]]], marker="*", color=couleur,
                     markersize=9, linestyle="none")
    # Proxy artists give one legend entry per kind of line, not one per run.
    bas.plot([], [], color="grey", linewidth=1, label="best score (one line per run)")
    bas.plot([], [], color="grey", linewidth=1, linestyle="--",
             label="mean score (one line per run)")
    bas.plot([], [], color="grey", marker="*", linestyle="none", label="optimal program found")
    if donnees["optimum"] is not None:
        bas.axhline(donnees["optimum"], color="black", linestyle=":", linewidth=1,
                    label="optimum = %d" % donnees["optimum"])
    bas.set_xlabel("generation i")
    bas.set_ylabel("score")
    bas.grid(True, alpha=0.3)
    bas.legend(loc="lower center", bbox_to_anchor=(0.5, 1.0), ncol=4, frameon=False,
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
    except ImportError as e:
        sys.stderr.write(
            "longemur_plot.py: cannot import matplotlib (%s): install the package "
            "python3-matplotlib (apt-get install python3-matplotlib)\n" % e
        )
        return SANS_MATPLOTLIB
    try:
        with open(argv[1], encoding="utf-8") as f:
            donnees = json.load(f)
        trace(donnees, argv[2], plt, FuncFormatter)
    except (OSError, ValueError, KeyError, TypeError) as e:
        sys.stderr.write("longemur_plot.py: %s\n" % e)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
