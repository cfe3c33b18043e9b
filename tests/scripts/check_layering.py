#!/usr/bin/env python3
"""The layering of the sources, checked on their include lines.

    check_layering.py ROOT       checks the tree at ROOT
    check_layering.py --self-test  checks that every rule catches what it forbids

Arrows point one way: a format adaptor uses the core and the editor; the
editor uses the core and util; the core uses nothing above it and knows no
window system; util, the system lookups, uses nothing of ours. Prints one line
per include that breaks a rule and exits 1 if there is any.
"""
import os
import re
import sys
import tempfile

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inl")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')

# (folder, forbidden include prefixes in quotes, forbidden system headers, why)
RULES = [
    ("core", ("editor/", "formats/", "host/", "util/", "tests/"),
     ("X11/", "windows.h", "shellapi.h", "windowsx.h"),
     "the core knows nothing of the editor, a format, the host or a window system"),
    ("editor", ("formats/", "host/", "tests/"), (), "the editor knows no format and no host"),
    ("util", ("core/", "editor/", "formats/", "host/", "tests/"), (), "util uses nothing of ours"),
]


def includes(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m:
                yield number, m.group(1) == '"', m.group(2)


def format_of(relative):
    """The format a path under formats/ belongs to (formats/NAME/...), or None."""
    parts = relative.split("/")
    return parts[1] if len(parts) > 2 and parts[0] == "formats" else None


def check(root):
    problems = []
    for top in ("core", "editor", "util", "formats"):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(folder, name)
                relative = os.path.relpath(path, root).replace(os.sep, "/")
                for number, quoted, target in includes(path):
                    for rule_top, ours, system, why in RULES:
                        if top != rule_top:
                            continue
                        if (quoted and target.startswith(ours)) or (not quoted and target.startswith(system)):
                            problems.append(f"{relative}:{number}: includes {target}: {why}")
                    own = format_of(relative)
                    if quoted and own and target.startswith("formats/") and format_of(target) != own:
                        problems.append(f"{relative}:{number}: includes {target}: a format adaptor uses no other format")
                    if quoted and own and target.startswith(("host/", "tests/")):
                        problems.append(f"{relative}:{number}: includes {target}: a format adaptor uses no host or test")
    return problems


def self_test():
    clean = {
        "core/a.h": '#include "core/b.h"\n#include <cmath>\n',
        "editor/panel.cpp": '#include "core/a.h"\n#include "editor/x.h"\n#include "util/y.h"\n',
        "editor/platform/x11.cpp": "#include <X11/Xlib.h>\n",
        "formats/vst2/plugin.cpp": '#include "core/a.h"\n#include "editor/panel.h"\n#include "formats/vst2/abi.h"\n',
        "util/y.cpp": '#include "util/y.h"\n#include <windows.h>\n',
    }
    broken = {
        "core/engine/e.inl": '#include "editor/panel.h"\n',
        "core/p.cpp": '  #  include "formats/vst2/abi.h"\n',
        "core/w.h": "#include <X11/Xlib.h>\n",
        "core/v.cpp": "#include <windows.h>\n",
        "core/h.cpp": '#include "host/vst_host.h"\n',
        "editor/e.cpp": '#include "formats/vst2/plugin.h"\n',
        "util/u.cpp": '#include "core/a.h"\n',
        "formats/clap/c.cpp": '#include "formats/vst2/abi.h"\n',
    }
    failures = 0
    with tempfile.TemporaryDirectory() as root:
        for relative, text in {**clean, **broken}.items():
            path = os.path.join(root, relative)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
        problems = check(root)
        for relative in broken:
            if not any(p.startswith(relative + ":") for p in problems):
                print(f"self-test: {relative} was not caught")
                failures += 1
        for relative in clean:
            for p in problems:
                if p.startswith(relative + ":"):
                    print(f"self-test: a clean file was flagged: {p}")
                    failures += 1
    print("self-test: " + ("failed" if failures else f"every rule caught its {len(broken)} breaks, no clean file flagged"))
    return 1 if failures else 0


def main():
    if len(sys.argv) == 2 and sys.argv[1] == "--self-test":
        return self_test()
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    problems = check(sys.argv[1])
    for p in problems:
        print(p)
    print(f"layering: {len(problems)} include(s) against the rules")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
