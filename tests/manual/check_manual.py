#!/usr/bin/env python3
"""Checks the built user's manual (one HTML page and its pictures).

    check_manual.py --html "BUILD/manual/QVX-1 Manual.html" --qvxhost BUILD/qvxhost
                    --plugin BUILD/plugins/QVX1_SC.so [--version 1.0.0] [--self-test]

- every parameter name and every program name that `qvxhost info` lists
  for the plug-in appears in the page's text;
- every local link and picture is a relative path that stays inside the
  manual's folder and names a file that exists and is not empty; PNG
  pictures are whole (signature, and every chunk's CRC up to IEND), SVG
  pictures are XML with an <svg> root; every file in images/ is used;
- every in-page anchor (#id) names an id of the page, and no id is given
  twice;
- no Markdown is left in the text outside code: emphasis and bold marks,
  links and pictures, headings, table rules, attributes, escapes, and none of
  the generator's markers;
- with --version, the title block names the version.

--self-test runs the same checks on damaged copies of the built manual,
one damage each, and fails unless each copy is refused for its damage and
the undamaged copy passes.
"""

import argparse
import html.parser
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import urllib.parse
import xml.etree.ElementTree as ElementTree
import zlib

# ---- What qvxhost says the plug-in has ----


def names_from_qvxhost(qvxhost, plugin):
    out = subprocess.run([qvxhost, "info", plugin], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if out.returncode != 0:
        raise SystemExit("qvxhost info failed: " + out.stderr.strip())
    params, programs, section = [], [], None
    for line in out.stdout.splitlines():
        if re.match(r"^  \d+ parameters:$", line):
            section = params
        elif re.match(r"^  \d+ programs", line):
            section = programs
        elif section is params:
            m = re.match(r"^  [ \d]{2}\d (.{16}) ", line)
            if m:
                params.append(m.group(1).strip())
        elif section is programs:
            m = re.match(r"^  [ \d]{2}\d (.+)$", line)
            if m:
                programs.append(m.group(1).strip())
    if len(params) < 2 or len(programs) < 2:
        raise SystemExit("qvxhost info listed no parameters or programs:\n" + out.stdout)
    return params, sorted(set(programs), key=programs.index)


# ---- The page ----


class Page(html.parser.HTMLParser):
    """Text outside code, ids, links, pictures and the title block's text."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.text = []  # outside <code>, <pre>, <script>, <style>
        self.all_text = []  # everywhere but <script> and <style>
        self.header_text = []
        self.ids = []
        self.links = []  # (tag, attribute, value)
        self.comments = []
        self._code = 0
        self._hidden = 0
        self._header = 0

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag in ("code", "pre"):
            self._code += 1
        if tag in ("script", "style"):
            self._hidden += 1
        if tag == "header":
            self._header += 1
        if "id" in attrs:
            self.ids.append(attrs["id"])
        if tag == "a" and attrs.get("name"):
            self.ids.append(attrs["name"])
        for attribute in ("href", "src"):
            if attrs.get(attribute) is not None and tag in ("a", "img", "link", "script", "source", "iframe",
                                                            "object", "embed"):
                self.links.append((tag, attribute, attrs[attribute]))
        if tag == "object" and attrs.get("data"):
            self.links.append((tag, "data", attrs["data"]))

    def handle_endtag(self, tag):
        if tag in ("code", "pre") and self._code:
            self._code -= 1
        if tag in ("script", "style") and self._hidden:
            self._hidden -= 1
        if tag == "header" and self._header:
            self._header -= 1

    def handle_data(self, data):
        if self._hidden:
            return
        self.all_text.append(data)
        if not self._code:
            self.text.append(data)
        if self._header:
            self.header_text.append(data)

    def handle_comment(self, data):
        self.comments.append(data)


def normalized(pieces):
    return re.sub(r"\s+", " ", " ".join(pieces))


# ---- Pictures ----

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def png_problem(path):
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(PNG_SIGNATURE):
        return "not a PNG file (signature)"
    pos, first = len(PNG_SIGNATURE), True
    while True:
        if pos + 8 > len(data):
            return "a PNG file cut short (no IEND)"
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        end = pos + 12 + length
        if end > len(data):
            return "a PNG file cut short in chunk %r" % kind
        if first and kind != b"IHDR":
            return "a PNG file without IHDR"
        first = False
        crc = struct.unpack(">I", data[end - 4:end])[0]
        if zlib.crc32(data[pos + 4:end - 4]) & 0xFFFFFFFF != crc:
            return "a damaged PNG file (CRC of chunk %r)" % kind.decode("latin-1")
        if kind == b"IEND":
            return None
        pos = end


def svg_problem(path):
    try:
        root = ElementTree.parse(path).getroot()
    except ElementTree.ParseError as error:
        return "not a readable SVG file (%s)" % error
    if root.tag not in ("svg", "{http://www.w3.org/2000/svg}svg"):
        return "an XML file without an <svg> root"
    return None


# ---- Leftover Markdown ----

LEFTOVERS = [
    (re.compile(r"\*\*|__"), "bold marks"),
    (re.compile(r"(?<![\w*])\*(?=\S)[^*\n]*\S\*(?![\w*])"), "emphasis marks"),
    (re.compile(r"!?\[[^\]\n]*\]\([^)\n]*\)"), "a link or picture"),
    (re.compile(r"!\["), "a picture"),
    (re.compile(r"\]\[|\]\("), "a link"),
    (re.compile(r"`"), "a code mark"),
    (re.compile(r"(^|\n)[ \t]*#{1,6}[ \t]+\S"), "a heading"),
    (re.compile(r"\|[ \t]*:?-{3,}|-{3,}:?[ \t]*\|"), "a table rule"),
    (re.compile(r"\{#[\w:.-]+\}|\{\.[\w-]+\}"), "an attribute"),
    (re.compile(r"^:::|\n:::"), "a fenced div"),
    (re.compile(r"\\[\\`*_#\[\]()!{}|]"), "an escape"),
    (re.compile(r"@VERSION@|@[A-Z]+\{[^}\n]*\}@?|qvx:[a-z-]+"), "a generator marker"),
]


def markdown_problems(text):
    problems = []
    for pattern, what in LEFTOVERS:
        m = pattern.search(text)
        if m:
            start = max(0, m.start() - 30)
            problems.append("leftover Markdown (%s): ...%s..." % (what, text[start:m.end() + 30].strip()))
    return problems


# ---- The checks ----


def check(html_path, params, programs, version=None):
    problems = []
    with open(html_path, encoding="utf-8") as f:
        source = f.read()
    page = Page()
    page.feed(source)
    page.close()
    text = normalized(page.text)
    every_text = normalized(page.all_text)

    for kind, names in (("parameter", params), ("program", programs)):
        for name in names:
            if name not in every_text:
                problems.append("missing name: the %s %r is not in the manual" % (kind, name))

    if version is not None and version not in normalized(page.header_text):
        problems.append("the title block does not name version %s" % version)

    seen = set()
    for i in page.ids:
        if i in seen:
            problems.append("anchor: the id %r is given twice" % i)
        seen.add(i)

    folder = os.path.realpath(os.path.dirname(os.path.abspath(html_path)))
    used = set()
    for tag, attribute, value in page.links:
        where = "<%s %s=%r>" % (tag, attribute, value)
        pieces = urllib.parse.urlsplit(value)
        if pieces.scheme in ("http", "https", "mailto"):
            continue
        if pieces.scheme or pieces.netloc or value.startswith("/") or value.startswith("\\"):
            problems.append("not a relative link: %s" % where)
            continue
        if not pieces.path:
            if not pieces.fragment or pieces.fragment not in seen:
                problems.append("anchor: %s names no id of the page" % where)
            continue
        target = os.path.realpath(os.path.join(folder, urllib.parse.unquote(pieces.path)))
        if os.path.commonpath([folder, target]) != folder:
            problems.append("a link out of the manual's folder: %s" % where)
            continue
        if not os.path.isfile(target):
            problems.append("no such file: %s" % where)
            continue
        used.add(target)
        if os.path.getsize(target) == 0:
            problems.append("an empty file: %s" % where)
            continue
        lower = target.lower()
        problem = png_problem(target) if lower.endswith(".png") else (
            svg_problem(target) if lower.endswith(".svg") else None)
        if problem:
            problems.append("%s: %s" % (problem, where))

    # The pictures' folder goes with the page as a whole: nothing in it unused.
    pictures = os.path.join(folder, "images")
    for root, _, files in os.walk(pictures):
        for name in files:
            if os.path.realpath(os.path.join(root, name)) not in used:
                problems.append("an unused file: %s" % os.path.relpath(os.path.join(root, name), folder))

    problems += markdown_problems("\n".join(page.text))
    problems += ["leftover marker in a comment: <!--%s-->" % c for c in page.comments if "qvx:" in c]
    return problems


# ---- Self-test: damaged copies ----


def replace_in_page(old, new, count=-1):
    def damage(folder, page):
        with open(page, encoding="utf-8") as f:
            source = f.read()
        if old not in source:
            raise SystemExit("self-test: the built manual has no %r to damage" % old)
        with open(page, "w", encoding="utf-8") as f:
            f.write(source.replace(old, new, count))
    return damage


def append_to_body(snippet):
    return replace_in_page("</body>", snippet + "\n</body>", 1)


def remove_file(name):
    return lambda folder, page: os.remove(os.path.join(folder, name))


def truncate_file(name, size):
    def damage(folder, page):
        with open(os.path.join(folder, name), "r+b") as f:
            f.truncate(size)
    return damage


def flip_byte(name):
    def damage(folder, page):
        path = os.path.join(folder, name)
        with open(path, "r+b") as f:
            f.seek(os.path.getsize(path) // 2)
            byte = f.read(1)
            f.seek(-1, os.SEEK_CUR)
            f.write(bytes([byte[0] ^ 0x55]))
    return damage


def absolute_picture(name):
    def damage(folder, page):
        replace_in_page('src="images/%s"' % name, 'src="%s"' % os.path.join(folder, "images", name), 1)(folder, page)
    return damage


def write_file(name, content):
    def damage(folder, page):
        with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
            f.write(content)
    return damage


def version_out_of_header(version):
    def damage(folder, page):
        with open(page, encoding="utf-8") as f:
            source = f.read()
        start, end = source.index("<header"), source.index("</header>")
        header = source[start:end]
        if version not in header:
            raise SystemExit("self-test: the built manual's title block has no version to damage")
        with open(page, "w", encoding="utf-8") as f:
            f.write(source[:start] + header.replace(version, "") + source[end:])
    return damage


def damages(params, programs, version):
    """(what is damaged, how, what the check must say)."""
    param, program = params[-2], programs[len(programs) // 2]
    return [
        ("a parameter's name taken out", replace_in_page(param, param[:-2] + "~"), "missing name"),
        ("a program's name taken out", replace_in_page(program, program[:-1] + "~"), "missing name"),
        ("a picture missing", remove_file("images/program-05.png"), "no such file"),
        ("a stray file among the pictures", write_file("images/old.png", "x"), "an unused file"),
        ("an empty picture", truncate_file("images/editor-QVX1.png", 0), "an empty file"),
        ("a PNG cut short", truncate_file("images/program-02.png", 4000), "cut short"),
        ("a PNG with a flipped byte", flip_byte("images/program-03.png"), "damaged PNG"),
        ("a broken SVG", write_file("images/signal-flow.svg", "<svg><g></svg>"), "SVG"),
        ("a picture by absolute path", absolute_picture("program-00.png"), "not a relative link"),
        ("a link out of the folder", append_to_body('<p><a href="../CMakeCache.txt">x</a></p>'), "out of the manual"),
        ("a link to a missing anchor", replace_in_page('href="#programs"', 'href="#programmes"', 1), "anchor"),
        ("an id given twice", append_to_body('<p id="programs">x</p>'), "given twice"),
        ("bold left over", append_to_body("<p>a **bold** word</p>"), "bold"),
        ("emphasis left over", append_to_body("<p>an *emphasised* word</p>"), "emphasis"),
        ("a link left over", append_to_body("<p>see [the panel](#panel)</p>"), "link"),
        ("a heading left over", append_to_body("<p>\n## Mix</p>"), "heading"),
        ("a table rule left over", append_to_body("<p>| a | b |\n|---|---|</p>"), "table rule"),
        ("a code mark left over", append_to_body("<p>run `qvxhost`</p>"), "code mark"),
        ("a marker left over", append_to_body("<!-- qvx:parameters -->"), "marker"),
        ("a value left out", append_to_body("<p>Attack (@RANGE{Attack}@)</p>"), "marker"),
        ("the version left out of the title block", version_out_of_header(version), "version"),
    ]


def self_test(html_path, params, programs, version):
    folder = os.path.dirname(os.path.abspath(html_path))
    name = os.path.basename(html_path)
    failures = []
    baseline = check(html_path, params, programs, version)
    if baseline:
        failures.append("the built manual itself fails: " + "; ".join(baseline))
    for what, damage, expected in damages(params, programs, version):
        with tempfile.TemporaryDirectory() as tmp:
            copy = os.path.join(tmp, "manual")
            shutil.copytree(folder, copy)
            page = os.path.join(copy, name)
            damage(copy, page)
            problems = check(page, params, programs, version)
            if not any(expected in p for p in problems):
                failures.append("%s: not refused as %r (said: %s)" % (what, expected, "; ".join(problems) or "nothing"))
            else:
                print("refused, as it should be: %s" % what)
    return failures


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--html", required=True)
    ap.add_argument("--qvxhost", required=True)
    ap.add_argument("--plugin", required=True)
    ap.add_argument("--version")
    ap.add_argument("--self-test", action="store_true")
    args = ap.parse_args()
    if args.self_test and not args.version:
        ap.error("--self-test needs --version")
    params, programs = names_from_qvxhost(args.qvxhost, args.plugin)
    if args.self_test:
        failures = self_test(args.html, params, programs, args.version)
        for f in failures:
            print("self-test: " + f, file=sys.stderr)
        return 1 if failures else 0
    problems = check(args.html, params, programs, args.version)
    for p in problems:
        print(p, file=sys.stderr)
    if not problems:
        print("%s: %d parameter and %d program names, links, pictures, anchors and text are in order"
              % (args.html, len(params), len(programs)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
