#!/usr/bin/python3
"""Draws the picture of `qvxhost plot`.

Usage: qvxplot.py DATA.json OUT.png

DATA.json is written by qvxhost: the plug-in's name and settings, the static
curve measured through the plug-in (input and output peak level of a steady
sine at stepped levels) and the level envelopes of a render. The picture has
the static curve with its knee on the left, and input level, output level
and the gain between them over time on the right.
"""

import json
import sys
import textwrap

try:
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    from matplotlib.gridspec import GridSpec
    import numpy as np
except ImportError as error:  # pragma: no cover - depends on the machine
    sys.stderr.write(
        "qvxplot.py needs matplotlib and numpy (Debian package python3-matplotlib): %s\n" % error)
    sys.exit(3)

INPUT_COLOR = "#9aa5b1"
OUTPUT_COLOR = "#1f5fbf"
DOWN_COLOR = "#d1495b"
UP_COLOR = "#2a9d8f"
KNEE_COLOR = "#f4a261"
TEXT_COLOR = "#222b36"
FLOOR_DB = -60.0


def as_array(values):
    return np.array([np.nan if v is None else v for v in values], dtype=float)


def threshold_of(parameters):
    """The Threshold parameter's value in dB, if the plug-in has one."""
    for p in parameters:
        if p["name"].strip().lower() != "threshold":
            continue
        text = (p["display"] + " " + p["label"]).strip()
        number, _, unit = text.partition(" ")
        try:
            value = float(number.replace("dB", ""))
        except ValueError:
            return None
        if "db" in (text.lower()):
            return value
    return None


def knee_of(x, y):
    """The range of input levels over which the slope of the curve moves
    from its low-level value to its high-level value, and those slopes."""
    ok = np.isfinite(y)
    x, y = x[ok], y[ok]
    if len(x) < 8:
        return None, None, None
    slope = np.gradient(y, x)
    low = float(np.median(slope[:5]))
    high = float(np.median(slope[-4:]))
    change = high - low
    if abs(change) < 0.15:
        return None, low, high
    moved = np.nonzero(np.abs(slope - low) > 0.1 * abs(change))[0]
    unsettled = np.nonzero(np.abs(slope - high) > 0.1 * abs(change))[0]
    if len(moved) == 0 or len(unsettled) == 0:
        return None, low, high
    start, end = x[moved[0]], x[min(unsettled[-1] + 1, len(x) - 1)]
    if end <= start:
        end = start + (x[1] - x[0])
    return (start, end), low, high


def ratio_text(slope):
    if slope <= 0.01:
        return "\u221e:1"
    ratio = 1.0 / slope
    return ("%.1f:1" % ratio) if ratio < 20 else ("%.0f:1" % ratio)


def signed(value):
    """One decimal with its sign, and no "-0.0"."""
    text = "%+.1f" % value
    return "0.0" if text in ("+0.0", "-0.0") else text


def draw_curve(ax, data):
    x = as_array(data["curve_input_db"])
    y = as_array(data["curve_output_db"])
    finite = y[np.isfinite(y)]
    lo = min(x[0], np.floor(((finite.min() if len(finite) else x[0]) + 0.5) / 6) * 6)
    hi = max(x[-1], np.ceil(((finite.max() if len(finite) else x[-1]) - 0.5) / 6) * 6)
    hi = max(hi, lo + 12)

    ax.plot([lo, hi], [lo, hi], color="#b8c0c8", lw=1.2, ls=(0, (5, 4)), label="1:1 (unchanged)", zorder=1)
    knee, low, high = knee_of(x, y)
    if knee:
        ax.axvspan(knee[0], knee[1], color=KNEE_COLOR, alpha=0.18, lw=0, zorder=0)
        ax.annotate("knee", (knee[1], lo), xytext=(-4, 5), textcoords="offset points", ha="right", va="bottom",
                    color="#b5651d", fontsize=9)
    threshold = threshold_of(data["parameters"])
    if threshold is not None and lo <= threshold <= hi:
        ax.axvline(threshold, color=KNEE_COLOR, lw=1.2, ls=":", zorder=2)
        ax.annotate("threshold %.1f dB" % threshold, (threshold, lo), xytext=(-4, 6), textcoords="offset points",
                    color="#b5651d", fontsize=9, rotation=90, ha="right", va="bottom")
    ax.plot(x, y, color=OUTPUT_COLOR, lw=2.6, solid_capstyle="round", label="measured through the plug-in",
            zorder=3)

    lines = []
    if high is not None:
        lines.append("ratio near %.0f dBFS: %s" % (x[-1], ratio_text(high)))
    if low is not None and abs(low - 1) > 0.05:
        lines.append("ratio near %.0f dBFS: %s" % (x[0], ratio_text(low)))
    if np.isfinite(y[-1]):
        lines.append("gain at %.0f dBFS: %s dB" % (x[-1], signed(y[-1] - x[-1])))
    if np.isfinite(y[0]):
        lines.append("gain at %.0f dBFS: %s dB" % (x[0], signed(y[0] - x[0])))
    # The upper left corner (quiet input, loud output) stays empty for any
    # compressor.
    ax.text(0.03, 0.97, "\n".join(lines), transform=ax.transAxes, ha="left", va="top", fontsize=9,
            color=TEXT_COLOR, bbox=dict(boxstyle="round,pad=0.4", fc="white", ec="#d5dbe1"))

    ax.set_xlim(lo, hi)
    ax.set_ylim(lo, hi)
    ax.set_aspect("equal", adjustable="box")
    ticks = np.arange(lo, hi + 0.1, 12 if hi - lo > 48 else 6)
    ax.set_xticks(ticks)
    ax.set_yticks(ticks)
    ax.set_xlabel("input level (dBFS, sine peak)")
    ax.set_ylabel("output level (dBFS)")
    ax.set_title("Static curve", loc="left", fontweight="bold", color=TEXT_COLOR)
    ax.legend(loc="lower right", bbox_to_anchor=(1.0, 1.0), fontsize=9, frameon=False)


def draw_levels(ax, data, t):
    inp = as_array(data["input_db"])[: len(t)]
    out = as_array(data["output_db"])[: len(t)]
    top = np.nanmax(np.concatenate([inp, out, [0.0]]))
    top = np.ceil((top + 1) / 6) * 6
    ax.fill_between(t, FLOOR_DB - 6, np.maximum(inp, FLOOR_DB - 6), color=INPUT_COLOR, alpha=0.45, lw=0,
                    label="input")
    ax.plot(t, out, color=OUTPUT_COLOR, lw=1.5, label="output")
    ax.set_ylim(FLOOR_DB, top)
    ax.set_ylabel("level (dBFS, %d ms RMS)" % round(1000 * data["window_seconds"]))
    ax.set_title("Input and output level", loc="left", fontweight="bold", color=TEXT_COLOR)
    ax.legend(loc="lower right", bbox_to_anchor=(1.0, 1.0), fontsize=9, ncol=2, frameon=False)


def draw_gain(ax, data, t):
    inp = as_array(data["input_db"])[: len(t)]
    out = as_array(data["output_db"])[: len(t)]
    gain = np.where(inp > data["gain_floor_db"], out - inp, np.nan)
    ax.axhline(0, color="#8a949e", lw=0.8)
    ax.fill_between(t, 0, gain, where=np.nan_to_num(gain) < 0, color=DOWN_COLOR, alpha=0.35, lw=0,
                    interpolate=True, label="turned down")
    ax.fill_between(t, 0, gain, where=np.nan_to_num(gain) > 0, color=UP_COLOR, alpha=0.35, lw=0,
                    interpolate=True, label="turned up")
    ax.plot(t, gain, color=TEXT_COLOR, lw=1.0)
    finite = gain[np.isfinite(gain)]
    if len(finite):
        lo, hi = min(-1.0, finite.min()), max(1.0, finite.max())
        pad = 0.12 * (hi - lo)
        ax.set_ylim(lo - pad, hi + pad)
        k = int(np.nanargmin(gain))
        ax.annotate("%s dB" % signed(gain[k]), (t[k], gain[k]), xytext=(0, -4), textcoords="offset points",
                    ha="center", va="top", fontsize=8.5, color=DOWN_COLOR if gain[k] < 0 else TEXT_COLOR)
    ax.set_ylabel("gain (dB)")
    ax.set_xlabel("time (s)")
    ax.set_title("Gain: output against input", loc="left", fontweight="bold", color=TEXT_COLOR)
    ax.legend(loc="lower right", bbox_to_anchor=(1.0, 1.0), fontsize=9, ncol=2, frameon=False)


def parameter_line(parameters):
    items = []
    for p in parameters:
        text = (p["display"].strip() + " " + p["label"].strip()).strip()
        # No break inside one parameter's name and value.
        items.append(("%s %s" % (p["name"].strip(), text)).replace(" ", "\u00a0"))
    # The separator sticks to the item before it, so no line starts with one.
    wrapped = textwrap.wrap("\u00a0\u00b7  ".join(items), 175)
    if len(wrapped) > 3:
        wrapped = wrapped[:3]
        wrapped[-1] += " \u2026"
    return "\n".join(wrapped)


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: qvxplot.py DATA.json OUT.png\n")
        return 2
    with open(argv[1], encoding="utf-8") as f:
        data = json.load(f)

    plt.rcParams.update({
        "font.size": 10,
        "axes.edgecolor": "#c9d1d9",
        "axes.labelcolor": TEXT_COLOR,
        "xtick.color": "#56616d",
        "ytick.color": "#56616d",
        "axes.grid": True,
        "grid.color": "#e6eaee",
        "grid.linewidth": 0.8,
        "axes.spines.top": False,
        "axes.spines.right": False,
    })
    fig = plt.figure(figsize=(14, 7.6), dpi=110)
    grid = GridSpec(2, 2, figure=fig, width_ratios=[1, 1.75], height_ratios=[1, 1], left=0.055, right=0.985,
                    top=0.86, bottom=0.16, wspace=0.14, hspace=0.38)
    draw_curve(fig.add_subplot(grid[:, 0]), data)
    t = np.arange(len(data["input_db"])) * data["hop_seconds"] + data["window_seconds"] / 2
    levels = fig.add_subplot(grid[0, 1])
    gain = fig.add_subplot(grid[1, 1], sharex=levels)
    draw_levels(levels, data, t)
    draw_gain(gain, data, t)
    if len(t):
        levels.set_xlim(0, t[-1] + data["window_seconds"] / 2)

    fig.text(0.055, 0.955, "%s \u2014 %s" % (data["effect"] or "plug-in", data["file"]), fontsize=16,
             fontweight="bold", color=TEXT_COLOR, va="center")
    source = data["signal"] + (", side chain " + data["side_chain"] if data["side_chain"] else "")
    fig.text(0.055, 0.915, "%s   \u00b7   %s at %.0f Hz" % (data["settings"] or "current settings", source,
                                                             data["rate"]),
             fontsize=10.5, color="#56616d", va="center")
    r = data["report"]
    fig.text(0.985, 0.955, "input peak %.1f dBFS, RMS %.1f dBFS\noutput peak %.1f dBFS, RMS %.1f dBFS"
             % (r["input_peak_db"], r["input_rms_db"], r["output_peak_db"], r["output_rms_db"]),
             fontsize=9.5, color="#56616d", ha="right", va="center")
    fig.text(0.055, 0.045, parameter_line(data["parameters"]), fontsize=8, color="#6b7580", va="bottom",
             family="monospace")
    fig.savefig(argv[2], format="png", facecolor="white")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
