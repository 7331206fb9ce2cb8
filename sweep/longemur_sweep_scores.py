"""The mean best score by generation of every setting of a sweep, one line per
setting with its 95% interval shaded. Reads the data (JSON, from
longemur-sweep table --html) on standard input and writes the figure to the
file named by its argument (.png or .svg). Exits with status 3 when
matplotlib cannot be imported.

The data: {"title": NAME, "optimum": SCORE or null, "settings": [{"name": NAME,
"runs": N, "generation": [...], "mean": [...], "low": [...], "high": [...]}]},
the interval being Student's over the runs of the setting at each generation
(a run that has ended counts with its last best score)."""

import json
import sys


def main():
    if len(sys.argv) != 2:
        sys.stderr.write("usage: longemur_sweep_scores.py FIGURE < DATA\n")
        return 2
    try:
        import matplotlib

        matplotlib.use("Agg")
        # Text stays text in SVG files, so labels can be searched and read.
        matplotlib.rcParams["svg.fonttype"] = "none"
        import matplotlib.pyplot as plt
    except ImportError:
        return 3
    data = json.load(sys.stdin)
    fig, ax = plt.subplots(figsize=(10, 6))
    for k, s in enumerate(data["settings"]):
        colour = "C%d" % (k % 10)
        label = "%s (%d runs)" % (s["name"], s["runs"])
        line = ax.plot(s["generation"], s["mean"], color=colour, label=label)[0]
        line.set_label(label.replace("$", r"\$"))
        ax.fill_between(s["generation"], s["low"], s["high"], color=colour, alpha=0.15,
                        linewidth=0)
    if data.get("optimum") is not None:
        ax.axhline(data["optimum"], color="grey", linestyle=":", linewidth=1,
                   label="optimal score")
    ax.set_xlabel("generation")
    ax.set_ylabel("mean best score (95% Student interval shaded)")
    ax.grid(True, alpha=0.3)
    if data["settings"]:
        ax.legend(loc="lower right", fontsize="small",
                  title="a run that has ended keeps its last best score")
    title = ax.set_title("Mean best score by generation: " + data["title"])
    if hasattr(title, "set_parse_math"):
        title.set_parse_math(False)
    fig.tight_layout()
    fig.savefig(sys.argv[1])
    plt.close(fig)
    return 0


if __name__ == "__main__":
    sys.exit(main())
