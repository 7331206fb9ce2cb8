"""The figure of a sweep: the success rate with its 95% Wilson interval and the
least computational effort against the varied field, one line per value of
the other varied fields. Reads the data (JSON, from longemur-sweep) on standard
input and writes the figure to the file named by its argument (.png or .svg).
Exits with status 3 when matplotlib cannot be imported."""

import json
import math
import sys


def log_ticks(low, high):
    """Round values from low to high for a logarithmic axis: the finest of a few
    progressions (1, 2, 5 and finer) that puts at most 8 ticks on the axis."""
    exponents = range(math.floor(math.log10(low)) - 1, math.ceil(math.log10(high)) + 1)
    best = []
    for subs in ((1,), (1, 2, 5), (1, 2, 3, 5, 7), (1, 1.5, 2, 3, 4, 5, 6, 7, 8, 9)):
        ticks = [s * 10.0**e for e in exponents for s in subs if low <= s * 10.0**e <= high]
        if len(ticks) > 8:
            break
        best = ticks
    return best


def effort_axis(axis):
    """The effort axis: logarithmic, with enough round ticks that neighbouring
    points can be read apart (364,000 from 409,500), written in full with
    thousands separators; linear where the values span too little of a decade
    for three round ticks."""
    from matplotlib.ticker import FixedLocator, FuncFormatter, MaxNLocator, NullLocator

    axis.set_yscale("log")
    low, high = axis.get_ylim()
    ticks = log_ticks(low, high)
    if len(ticks) >= 3:
        axis.yaxis.set_major_locator(FixedLocator(ticks))
        axis.yaxis.set_minor_locator(NullLocator())
        axis.set_ylim(low, high)
    else:
        axis.set_yscale("linear")
        axis.yaxis.set_major_locator(MaxNLocator(nbins=6, steps=[1, 2, 2.5, 5, 10]))
    axis.yaxis.set_major_formatter(FuncFormatter(lambda v, _: "{:,.0f}".format(v)))


def main():
    if len(sys.argv) != 2:
        sys.stderr.write("usage: longemur_sweep_plot.py FIGURE < DATA\n")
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
    if any((p.get("effort") or 0) > 0 for p in points):
        effort_axis(bottom)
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
