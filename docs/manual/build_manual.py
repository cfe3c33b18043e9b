#!/usr/bin/env python3
"""Builds the user's manual: one HTML page with its pictures.

    build_manual.py --qvxhost BUILD/qvxhost --plugins BUILD/plugins
                    --lv2-bundle BUILD/lv2/qvx-1.lv2 --version 1.0.0
                    --panel-layout editor/panel_layout.h --meter-scale editor/meter_scale.h
                    --pandoc pandoc
                    --work BUILD/docs/manual-work --out BUILD/manual

The text is docs/manual/manual.md (next to this script). What it says of the
plug-ins is read from the built plug-ins at build time, so that it cannot
drift from the code:

- the parameters (names, short names, groups, ranges, units, defaults) from
  `qvxhost info` on the VST 2 QVX1_SC and on the LV2 plug-in of the same
  layout, each checked against the other;
- the three layouts' pins from `qvxhost info` on the three VST 2 libraries;
- the factory programs' names from `qvxhost info`, their settings from the
  LV2 bundle's presets (written from the core's table), and a picture of each
  drawn by `qvxhost plot`;
- the editor's pictures and its sizes from `qvxhost editor --screenshot`.

Markers in manual.md say where the generated pieces go:

    <!-- qvx:layouts -->          the table of the three plug-ins and their pins
    <!-- qvx:parameters -->       the table of the 20 parameters
    <!-- qvx:editor-sizes -->     the table of the editor's sizes
    <!-- qvx:program NAME -->     heading, picture and settings of a program
    @VERSION@                     the project's version
    @RANGE{NAME}@                 a parameter's range, as in the table
    @DEFAULT{NAME}@               a parameter's default, as in the table
    @MIDDLE{NAME}@                a parameter's value at the middle of its knob
    @EDITOR{NAME}@                a figure of the editor (editor_figures)

The same @...@ values may be used in signal-flow.svg.

Every factory program must have its marker, and every marker must name a
factory program. Pictures go to OUT/images, the page to OUT/QVX-1 Manual.html;
nothing else is written to OUT.
"""

import argparse
import concurrent.futures
import os
import re
import shutil
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUTPUT_NAME = "QVX-1 Manual.html"
SC_URI = "urn:tolvane-audio:qvx-1-sc"
LAYOUTS = [  # VST 2 library, what the other formats call it, channels
    ("QVX1", "QVX-1", "stereo"),
    ("QVX1_SC", "QVX-1 SC", "stereo, with a stereo side chain"),
    ("QVX1_SCM", "QVX-1 SC Mono", "mono, with a mono side chain"),
]
PANEL_PROGRAM = "Vocal"  # the program the editor pictures show, meters moving
# Where manual.md describes each parameter (its headings' ids).
SECTION_OF = {
    "Power": "power", "Input Gain": "input", "Balance": "input", "Input Filter": "input",
    "Threshold": "threshold-ratio", "Ratio": "threshold-ratio", "Attack": "attack-release",
    "Release": "attack-release", "PDE": "pde-smooth-opto", "Smooth": "pde-smooth-opto", "Opto": "pde-smooth-opto",
    "Side Chain": "side-chain", "S.C. Listen": "side-chain", "S.C. Low-cut": "side-chain",
    "S.C. Hi-Cut": "side-chain", "Auto Gain": "output-gain", "Output Gain": "output-gain", "Mix": "mix",
    "Phase Inv.": "phase",
}


class BuildError(Exception):
    pass


def run(argv, env=None):
    result = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
    if result.returncode != 0:
        raise BuildError("%s failed (exit %d): %s" % (" ".join(argv), result.returncode, result.stderr.strip()))
    return result.stdout


# ---- qvxhost info ----

PARAM_LINE = re.compile(r"^  ([ \d]{2}\d) (.{16}) (\S+)\s+(.*?) \[(.*)\]$")
PROGRAM_LINE = re.compile(r"^  ([ \d]{2}\d) (.+)$")
PIN_LINE = re.compile(r'^  (in |out) (\d+): "(.*)"')


def parse_info(text):
    """Parameters, programs and pins of one plug-in from `qvxhost info`."""
    params, programs, pins = [], [], {"in": [], "out": []}
    section = None
    for line in text.splitlines():
        if re.match(r"^  \d+ parameters:$", line):
            section = "params"
            continue
        if re.match(r"^  \d+ (programs|control outputs)", line):
            section = "programs" if "programs" in line else "outputs"
            continue
        pin = PIN_LINE.match(line)
        if pin and section is None:
            pins[pin.group(1).strip()].append(pin.group(3))
            continue
        if section == "params":
            m = PARAM_LINE.match(line)
            if m:
                params.append({
                    "index": int(m.group(1)),
                    "name": m.group(2).strip(),
                    "normalized": float(m.group(3)),
                    "display": m.group(4).strip(),
                    "props": m.group(5),
                })
        elif section == "programs":
            m = PROGRAM_LINE.match(line)
            if m:
                programs.append(m.group(2).strip())
    if not params:
        raise BuildError("qvxhost info listed no parameters")
    return params, programs, pins


def vst2_props(props):
    """[switch; "PDE"; Detector (2, 7 parameters)] -> switch, short name, group."""
    fields = [p.strip() for p in props.split(";")]
    switch = fields[0] == "switch"
    if switch:
        fields = fields[1:]
    short = fields[0].strip('"') if fields else ""
    group = re.sub(r"\s*\(.*\)$", "", fields[1]) if len(fields) > 1 else ""
    return switch, short, group


def lv2_props(props):
    """[port 6 "attack"; 0.1 to 1000 ms; default 0.63; logarithmic] -> dict."""
    fields = [p.strip() for p in props.split(";")]
    m = re.match(r'port (\d+) "([^"]+)"', fields[0])
    if not m:
        raise BuildError("unexpected LV2 parameter properties: " + props)
    out = {"symbol": m.group(2), "logarithmic": "logarithmic" in fields, "toggled": "toggled" in fields}
    r = re.match(r"^(-?[\d.]+) to (-?[\d.]+)(?::1)?\s*(.*)$", fields[1])
    if not r:
        raise BuildError("no range in LV2 parameter properties: " + props)
    out["min"], out["max"], out["unit"] = float(r.group(1)), float(r.group(2)), r.group(3).strip()
    d = re.match(r"^default (-?[\d.]+)$", fields[2])
    if not d:
        raise BuildError("no default in LV2 parameter properties: " + props)
    out["default"] = float(d.group(1))
    return out


# ---- Numbers as the panel writes them ----

def panel_number(x):
    """Two, one or no decimals as the magnitude grows, as on the panel."""
    m = abs(x)
    text = "%.*f" % (2 if m < 10 else (1 if m < 100 else 0), x)
    return text.replace("-", "\u2212")


def signed_db(x):
    text = panel_number(x)
    return ("+" + text if x > 0 else text) + " dB"


def plain_number(x):
    """A range end: no trailing zeros."""
    text = ("%.4f" % x).rstrip("0").rstrip(".")
    return text.replace("-", "\u2212")


def ratio_text(r):
    return "\u221e:1" if r >= 100 else ("%.3g:1" % r)


def first_number(text):
    m = re.search(r"-?\d+(?:\.\d+)?", text)
    return float(m.group(0)) if m else None


# ---- The parameters ----

def parameter_rows(vst2_params, lv2_params):
    if [p["name"] for p in vst2_params] != [p["name"] for p in lv2_params]:
        raise BuildError("the VST 2 and LV2 plug-ins name their parameters differently")
    rows = []
    for v, l in zip(vst2_params, lv2_params):
        middle = None
        switch, short, group = vst2_props(v["props"])
        lv = lv2_props(l["props"])
        if switch != lv["toggled"]:
            raise BuildError("%s: a switch in one format and not in the other" % v["name"])
        name = v["name"]
        unit = lv["unit"]
        if switch:
            rng, default = "Off, On", v["display"]
            if default != ("On" if lv["default"] >= 0.5 else "Off"):
                raise BuildError("%s: default %s in VST 2, %g in LV2" % (name, default, lv["default"]))
        else:
            # The default as VST 2 shows it, checked against the LV2 default.
            shown = first_number(v["display"])
            words = {"Comp.": 100.0, "Dry": 0.0, "oo": 100.0}
            if shown is None:
                shown = next((n for w, n in words.items() if v["display"].startswith(w)), None)
            if shown is None or abs(shown - lv["default"]) > 0.01 * max(1.0, abs(lv["default"])):
                raise BuildError("%s: default %r in VST 2, %g in LV2" % (name, v["display"], lv["default"]))
            lo, hi = lv["min"], lv["max"]
            if name == "Ratio":
                rng = "%s:1 to %s:1, then \u221e:1, shown as oo" % (plain_number(lo), plain_number(hi))
                default = ratio_text(lv["default"])
            elif name == "Balance":
                rng = "L100 to R100 (%s to +%s %s)" % (plain_number(lo), plain_number(hi), unit)
                default = "centre (0)" if lv["default"] == 0 else plain_number(lv["default"])
            elif name == "Mix":
                rng = "%s to %s %s, Dry to Comp." % (plain_number(lo), plain_number(hi), unit)
                default = "%s %s" % (plain_number(lv["default"]), unit)
            else:
                hi_text = ("+" if lo < 0 < hi else "") + plain_number(hi)
                rng = "%s to %s %s" % (plain_number(lo), hi_text, unit)
                if unit == "dB":
                    default = signed_db(lv["default"])
                else:
                    default = "%s %s" % (panel_number(lv["default"]), unit)
            if lv["logarithmic"] and name != "Ratio":
                rng += ", geometric"
            if name not in ("Ratio", "Balance", "Mix"):  # those have texts of their own
                mid = (lo * hi) ** 0.5 if lv["logarithmic"] else (lo + hi) / 2
                middle = signed_db(mid) if unit == "dB" else "%s %s" % (panel_number(mid), unit)
        rows.append({"index": v["index"], "name": name, "short": short, "group": group or "\u2014",
                     "range": rng, "default": default, "middle": middle, "symbol": lv["symbol"]})
    return rows


def parameters_table(rows):
    lines = ["| # | Parameter | Short name | Group | Range | Default |", "|---:|---|---|---|---|---|"]
    for r in rows:
        name = "[%s](#%s)" % (r["name"], SECTION_OF[r["name"]]) if r["name"] in SECTION_OF else r["name"]
        lines.append("| %d | %s | %s | %s | %s | %s |" % (r["index"], name, r["short"], r["group"], r["range"],
                                                         r["default"]))
    return "\n".join(lines)


# ---- The layouts ----

def layouts_table(pins_of):
    lines = ["| VST 2 library | LV2, CLAP and VST 3 name | Channels | Inputs | Outputs |", "|---|---|---|---|---|"]
    for lib, name, channels in LAYOUTS:
        pins = pins_of[lib]
        lines.append("| `%s.so`, `%s.dll` | %s | %s | %s | %s |" % (lib, lib, name, channels, ", ".join(pins["in"]),
                                                                    ", ".join(pins["out"])))
    return "\n".join(lines)


# ---- The programs ----

def read_presets(ttl_path, uri):
    """The LV2 presets of one plug-in: {number: (label, {symbol: value})}."""
    with open(ttl_path, encoding="utf-8") as f:
        text = f.read()
    presets = {}
    pattern = re.compile(r"<%s:preset:(\d+)>(.*?)\s\.\s*$" % re.escape(uri), re.S | re.M)
    for m in pattern.finditer(text):
        body = m.group(2)
        label = re.search(r'rdfs:label "([^"]*)"', body)
        values = {s: float(v) for s, v in re.findall(r'lv2:symbol "(\w+)" ; pset:value (-?[\d.eE+-]+)', body)}
        if not label or not values:
            raise BuildError("preset %s of %s is not readable" % (m.group(1), uri))
        presets[int(m.group(1))] = (label.group(1), values)
    if not presets:
        raise BuildError("no presets of %s in %s" % (uri, ttl_path))
    return presets


def program_settings(values, names_by_symbol):
    def on(symbol):
        return values[symbol] >= 0.5

    fields = [
        "Threshold %s" % signed_db(values["threshold"]),
        "Ratio %s" % ratio_text(values["ratio"]),
        "Attack %s ms" % panel_number(values["attack"]),
        "Release %s ms" % panel_number(values["release"]),
    ]
    for symbol in ("pde", "smooth", "opto", "auto_gain"):
        fields.append("%s %s" % (names_by_symbol[symbol], "on" if on(symbol) else "off"))
    if not on("input_filter"):
        fields.append("Input Filter off")
    if values["input_gain"] != 0:
        fields.append("Input Gain %s" % signed_db(values["input_gain"]))
    if values["output_gain"] != 0:
        fields.append("Output Gain %s" % signed_db(values["output_gain"]))
    if values["mix"] != 100:
        fields.append("Mix %s %% compressed" % plain_number(round(values["mix"], 1)))
    for symbol in ("side_chain", "sc_listen", "phase_inv"):
        if on(symbol):
            fields.append("%s on" % names_by_symbol[symbol])
    if values["sc_low_cut"] > 20.5 or values["sc_hi_cut"] < 19999:
        fields.append("side-chain filters %s to %s Hz" % (panel_number(values["sc_low_cut"]),
                                                        panel_number(values["sc_hi_cut"])))
    return " \u00b7 ".join(fields)


def image_name(number):
    return "program-%02d.png" % number


# ---- Pictures ----

def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if len(head) < 24 or head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        raise BuildError("%s is not a PNG file" % path)
    return struct.unpack(">II", head[16:24])


def editor_env(config_root, scale):
    """A private display (qvxhost starts Xvfb), and a settings folder of its
    own holding the editor's size, so that nobody's saved size or screen
    changes the pictures."""
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "GDK_SCALE"):
        env.pop(name, None)
    folder = os.path.join(config_root, "Tolvane Audio")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "QVX-1.conf"), "w", encoding="utf-8") as f:
        f.write("EditorSize=%d\n" % scale)
    env["XDG_CONFIG_HOME"] = config_root
    return env


def editor_scales(panel_layout_h):
    with open(panel_layout_h, encoding="utf-8") as f:
        text = f.read()
    m = re.search(r"kEditorScales\[\]\s*=\s*\{([^}]*)\}", text)
    width = re.search(r"kPanelWidth\s*=\s*(\d+)", text)
    height = re.search(r"kPanelHeight\s*=\s*(\d+)", text)
    if not (m and width and height):
        raise BuildError("the editor's sizes are not found in " + panel_layout_h)
    return [int(s) for s in m.group(1).split(",")], (int(width.group(1)), int(height.group(1)))


def constant(path, name):
    with open(path, encoding="utf-8") as f:
        m = re.search(r"\b%s\s*=\s*(\d+)\s*;" % name, f.read())
    if not m:
        raise BuildError("%s is not found in %s" % (name, path))
    return int(m.group(1))


def editor_figures(panel_layout_h, meter_scale_h, scales, panel_size):
    """The meters' scales and the editor's sizes, from the editor's code."""
    height = constant(panel_layout_h, "kMeterHeight")
    level = constant(meter_scale_h, "kLevelMeterPixelsPerDb")
    gain = constant(meter_scale_h, "kGainMeterPixelsPerDb")
    others = [str(s) for s in scales[1:]]
    return {
        "level meter pixels per dB": str(level),
        "level meter span": "%.0f" % (height / level),
        "gain meter pixels per dB": str(gain),
        "gain meter span": "%.0f" % (height / gain),
        "sizes": "%d \u00d7 %d pixels at %d %%, and %s and %s %%" % (
            panel_size[0], panel_size[1], scales[0], ", ".join(others[:-1]), others[-1]),
        "largest size": "%d %%" % max(scales),
    }


# ---- Markdown to HTML ----

def fill_values(text, rows, figures):
    """Puts the parameters' values in place of @RANGE{NAME}@, @DEFAULT{NAME}@
    and @MIDDLE{NAME}@, so that the text quotes the table, and the editor's
    figures in place of @EDITOR{NAME}@."""
    by_name = {r["name"]: r for r in rows}

    def value(m):
        kind, name = m.group(1), m.group(2)
        if kind == "EDITOR":
            if name not in figures:
                raise BuildError("%s names no figure of the editor" % m.group(0))
            return figures[name]
        if name not in by_name:
            raise BuildError("%s names no parameter: %r" % (m.group(0), name))
        key = kind.lower()
        if not by_name[name].get(key):
            raise BuildError("%s: the parameter has no %s" % (m.group(0), key))
        return by_name[name][key]

    return re.sub(r"@(RANGE|DEFAULT|MIDDLE|EDITOR)\{([^}@]+)\}@", value, text)


def fill_markers(text, fields, programs):
    """Puts the generated pieces in place of their markers."""
    for marker, content in fields.items():
        token = "<!-- qvx:%s -->" % marker
        if text.count(token) != 1:
            raise BuildError("manual.md must hold %s exactly once" % token)
        text = text.replace(token, content)

    seen = set()

    def program_block(m):
        name = m.group(1).strip()
        if name not in programs:
            raise BuildError("manual.md describes a program that is not a factory program: %r" % name)
        if name in seen:
            raise BuildError("manual.md describes %r twice" % name)
        seen.add(name)
        return programs[name]

    text = re.sub(r"<!-- qvx:program (.+?) -->", program_block, text)
    missing = [n for n in programs if n not in seen]
    if missing:
        raise BuildError("manual.md has no text for the factory program(s) %s" % ", ".join(missing))
    left = re.findall(r"<!-- qvx:[^>]*-->", text)
    if left:
        raise BuildError("unknown marker(s) in manual.md: %s" % ", ".join(left))
    return text


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--qvxhost", required=True)
    ap.add_argument("--plugins", required=True, help="the folder of the VST 2 libraries")
    ap.add_argument("--lv2-bundle", required=True)
    ap.add_argument("--panel-layout", required=True, help="editor/panel_layout.h")
    ap.add_argument("--meter-scale", required=True, help="editor/meter_scale.h")
    ap.add_argument("--version", required=True)
    ap.add_argument("--pandoc", default="pandoc")
    ap.add_argument("--work", required=True, help="a folder for intermediate files")
    ap.add_argument("--out", required=True)
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    args = ap.parse_args()

    qvxhost = os.path.abspath(args.qvxhost)
    plugin = {lib: os.path.join(os.path.abspath(args.plugins), lib + ".so") for lib, _, _ in LAYOUTS}

    # What the plug-ins say of themselves.
    infos = {lib: parse_info(run([qvxhost, "info", path])) for lib, path in plugin.items()}
    vst2_params, vst2_programs, _ = infos["QVX1_SC"]
    lv2_params, lv2_programs, _ = parse_info(run([qvxhost, "info", os.path.join(args.lv2_bundle) + "/" + SC_URI]))
    rows = parameter_rows(vst2_params, lv2_params)
    names_by_symbol = {r["symbol"]: r["name"] for r in rows}

    # The factory programs: the named ones, which the LV2 bundle carries as
    # presets; the VST 2 bank has them first, then its free slots.
    if vst2_programs[:len(lv2_programs)] != lv2_programs:
        raise BuildError("the VST 2 and LV2 plug-ins list different factory programs")
    presets = read_presets(os.path.join(args.lv2_bundle, "presets.ttl"), SC_URI)
    if [presets[n][0] for n in sorted(presets)] != lv2_programs:
        raise BuildError("presets.ttl and qvxhost info list different programs")

    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    stage = os.path.join(work, "images")
    os.makedirs(stage)

    # The pictures, side by side.
    scales, panel_size = editor_scales(args.panel_layout)
    figures = editor_figures(args.panel_layout, args.meter_scale, scales, panel_size)
    # The plots keep a processor busy each; the editors mostly wait for the
    # second of audio they play in real time, so they run all at once.
    jobs = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool, \
            concurrent.futures.ThreadPoolExecutor(max_workers=len(LAYOUTS) + len(scales)) as editors:
        for number, name in enumerate(lv2_programs):
            out = os.path.join(stage, image_name(number))
            jobs[("plot", number)] = pool.submit(
                run, [qvxhost, "plot", plugin["QVX1_SC"], "--program", str(number), "-o", out])
        for lib, _, _ in LAYOUTS:
            out = os.path.join(stage, "editor-%s.png" % lib)
            env = editor_env(os.path.join(work, "config-" + lib), 100)
            jobs[("editor", lib)] = editors.submit(
                run, [qvxhost, "editor", plugin[lib], "--screenshot", out, "--program", PANEL_PROGRAM], env)
        for scale in scales:
            out = os.path.join(work, "size-%d.png" % scale)
            env = editor_env(os.path.join(work, "config-%d" % scale), scale)
            jobs[("size", scale)] = editors.submit(
                run, [qvxhost, "editor", plugin["QVX1_SC"], "--screenshot", out, "--seconds", "0.1"], env)
        for job in jobs.values():
            job.result()  # raises the first failure

    # The editor's sizes as the editor opens at each.
    size_lines = ["| Size | Pixels (width × height) |", "|---:|---|"]
    seen_sizes = set()
    for scale in scales:
        width, height = png_size(os.path.join(work, "size-%d.png" % scale))
        expected = tuple((units * scale + 50) // 100 for units in panel_size)
        if (width, height) != expected or (width, height) in seen_sizes:
            raise BuildError("the editor at %d %% is %d x %d, not %d x %d" % (scale, width, height, *expected))
        seen_sizes.add((width, height))
        size_lines.append("| %d %% | %d × %d |" % (scale, width, height))

    programs = {}
    for number, name in enumerate(lv2_programs):
        _, values = presets[number]
        programs[name] = "\n".join([
            "## %s (program %d) {#program-%d}" % (name, number, number),
            "",
            "![The static curve of \u201c%s\u201d, and what it does to qvxhost's test signal](images/%s)"
            % (name, image_name(number)),
            "",
            "*Settings:* %s." % program_settings(values, names_by_symbol),
            "",
        ])

    with open(os.path.join(HERE, "manual.md"), encoding="utf-8") as f:
        text = f.read()
    text = fill_values(text.replace("@VERSION@", args.version), rows, figures)
    text = fill_markers(text, {
        "layouts": layouts_table({lib: infos[lib][2] for lib, _, _ in LAYOUTS}),
        "parameters": parameters_table(rows),
        "editor-sizes": "\n".join(size_lines),
    }, programs)
    source = os.path.join(work, "manual.md")
    with open(source, "w", encoding="utf-8") as f:
        f.write(text)
    with open(os.path.join(HERE, "signal-flow.svg"), encoding="utf-8") as f:
        svg = fill_values(f.read(), rows, figures)
    with open(os.path.join(stage, "signal-flow.svg"), "w", encoding="utf-8") as f:
        f.write(svg)

    html_path = os.path.join(work, OUTPUT_NAME)
    run([args.pandoc, source, "--from", "markdown", "--to", "html5", "--standalone",
         "--template", os.path.join(HERE, "template.html"), "--toc", "--toc-depth=2", "--number-sections",
         "--columns", "10000",
         "--metadata", "pagetitle=QVX-1 Manual " + args.version, "--output", html_path])

    # Into place: the page and exactly its pictures.
    out = os.path.abspath(args.out)
    os.makedirs(out, exist_ok=True)
    shutil.rmtree(os.path.join(out, "images"), ignore_errors=True)
    shutil.copytree(stage, os.path.join(out, "images"))
    shutil.copyfile(html_path, os.path.join(out, OUTPUT_NAME))
    print("wrote %s with %d pictures" % (os.path.join(out, OUTPUT_NAME), len(os.listdir(stage))))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except BuildError as error:
        sys.stderr.write("build_manual.py: %s\n" % error)
        sys.exit(1)
