"""The figure of a sweep: the success rate with its 95% Wilson interval and the
least computational effort against the varied field, one line per value of
the other varied fields. Reads the data (JSON, from longemur-sweep) on standard
input and writes the figure to the file named by its argument (.png or .svg).
Exits with status 3 when matplotlib cannot be imported."""

import json
import sys


def main():
    if len(sys.argv) != 2:
        sys.stderr.write("usage: longemur_sweep_plot.py FIGURE < DATA\n")
        return 2
    try:
        import matplotlib

        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        return 3
    data = json.load(sys.stdin)
    dims = data["dimensions"]
    x_dim, others = dims[0], dims[1:]
    points = [p for p in data["points"] if "rate" in p]
    numeric = all(isinstance(p["values"][x_dim], (int, float)) for p in data["points"])
    categories = []
    for p in data["points"]:
        if p["values"][x_dim] not in categories:
            categories.append(p["values"][x_dim])

    def position(p):
        v = p["values"][x_dim]
        return v if numeric else categories.index(v)

    series = {}
    for p in points:
        key = ", ".join("%s=%s" % (d, p["values"][d]) for d in others)
        series.setdefault(key, []).append(p)

    fig, (top, bottom) = plt.subplots(2, 1, sharex=True, figsize=(7, 6.5))
    # Several series side by side: their intervals are drawn a little apart.
    xs_all = [position(p) for p in points] or [0]
    step = (max(xs_all) - min(xs_all) or 1) * 0.012
    for k, (key, pts) in enumerate(series.items()):
        pts.sort(key=position)
        shift = (k - (len(series) - 1) / 2) * step
        xs = [position(p) + shift for p in pts]
        rates = [p["rate"] for p in pts]
        below = [p["rate"] - p["low"] for p in pts]
        above = [p["high"] - p["rate"] for p in pts]
        top.errorbar(xs, rates, yerr=[below, above], marker="o", capsize=4, label=key or None)
        efforts = [(position(p), p["effort"]) for p in pts if p.get("effort") is not None]
        if efforts:
            bottom.plot([e[0] for e in efforts], [e[1] for e in efforts], marker="s",
                        label=key or None)
    top.set_ylim(-0.02, 1.02)
    top.set_ylabel("success rate (95% Wilson interval)")
    top.grid(True, alpha=0.3)
    bottom.set_ylabel("least effort I(M,i,0.99)")
    bottom.grid(True, alpha=0.3)
    if any(p.get("effort") for p in points):
        from matplotlib.ticker import FuncFormatter, LogLocator

        bottom.set_yscale("log")
        bottom.yaxis.set_major_locator(LogLocator(subs=(1.0, 2.0, 5.0)))
        bottom.yaxis.set_major_formatter(FuncFormatter(lambda v, _: "{:,.0f}".format(v)))
        bottom.yaxis.set_minor_formatter(FuncFormatter(lambda v, _: ""))
    bottom.set_xlabel(x_dim)
    if not numeric:
        bottom.set_xticks(range(len(categories)))
        bottom.set_xticklabels([str(c) for c in categories])
    elif len(categories) <= 12:
        bottom.set_xticks(sorted(categories))
    if others:
        top.legend(fontsize="small")
    runs = sorted({p["runs"] for p in points})
    subtitle = ", ".join(str(r) for r in runs) + " runs per setting" if runs else "no run finished"
    # The title is text, not mathtext: a "$" in a file name stays a "$".
    title = fig.suptitle("%s (%s)" % (data["title"], subtitle))
    if hasattr(title, "set_parse_math"):
        title.set_parse_math(False)
    fig.tight_layout()
    fig.savefig(sys.argv[1])
    return 0


if __name__ == "__main__":
    sys.exit(main())
