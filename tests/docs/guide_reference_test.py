#!/usr/bin/env python3
# guide_reference_test.py - the guide's reference against the header and itself, in both
# languages (docs/guide.md and docs/hu/guide.md):
#
#     guide_reference_test.py ROOT CLANGXX WORK_DIR
#
# - every public name of genv/include/graphics.hpp (read from clang's syntax tree: the
#   names a program can use, in namespace genv, public members included) has an entry
#   that names it in code, and a row of the index at the top that names it and links to
#   an entry that does;
# - an entry is a heading made of code spans only; its anchor is its example's name,
#   and it has the example (<!-- example: NAME -->, docs/reference/NAME.cpp) and its
#   picture; every example belongs to an entry; the blocks equal the files
#   (scripts/guide-reference check);
# - the Hungarian guide has the same entries in the same order, and in each entry the
#   same code blocks;
# - every link of both guides resolves (files, pictures, anchors), and both render
#   (scripts/render-guide) into pages whose links and pictures resolve.
import html
import json
import os
import re
import subprocess
import sys
import urllib.parse

ROOT, CLANGXX, WORK = sys.argv[1], sys.argv[2], sys.argv[3]
HEADER = os.path.join(ROOT, "genv", "include", "graphics.hpp")
REFERENCE = os.path.join(ROOT, "docs", "reference")
GUIDES = {"en": os.path.join(ROOT, "docs", "guide.md"), "hu": os.path.join(ROOT, "docs", "hu", "guide.md")}
# Public, but no name a program writes: the stored arguments of the drawing operators.
NOT_CALLS = {"red", "green", "blue", "vec_x", "vec_y", "str"}
SPECIAL = re.compile(r"^(operator=|operator\(\)|~.*)$")

failures = []
enums = {}  # enumerator: its enum's name, which an index row may name instead


def fail(message):
    failures.append(message)
    print("FAILED: " + message)


# --- the header's public names -------------------------------------------------------
def public_names():
    dump = subprocess.run([CLANGXX, "-std=c++17", "-fsyntax-only", "-Xclang", "-ast-dump=json",
                           "-Xclang", "-ast-dump-filter=genv", "-x", "c++", HEADER],
                          capture_output=True, text=True, check=True).stdout
    names = set()
    enums.clear()

    def members(node, record):
        access = "private" if node.get("tagUsed") == "class" else "public"
        for child in node.get("inner", []):
            kind = child.get("kind")
            if kind == "AccessSpecDecl":
                access = child["access"]
                continue
            if access != "public" or child.get("isImplicit"):
                continue
            name = child.get("name", "")
            if kind in ("CXXConstructorDecl", "CXXDestructorDecl") or child.get("explicitlyDeleted"):
                continue
            if name and name != record and not SPECIAL.match(name):
                names.add(name)
            if kind == "FunctionTemplateDecl":
                continue

    def walk(node):
        for child in node.get("inner", []):
            kind, name = child.get("kind"), child.get("name", "")
            if kind == "NamespaceDecl":
                continue  # genv::detail, genv::truetype: the library's own
            if kind == "CXXRecordDecl" and child.get("completeDefinition"):
                names.add(name)
                members(child, name)
            elif kind == "EnumDecl":
                names.add(name)
                for c in child.get("inner", []):
                    if c.get("kind") == "EnumConstantDecl":
                        names.add(c["name"])
                        enums[c["name"]] = name
            elif kind in ("FunctionDecl", "VarDecl", "FunctionTemplateDecl") and name:
                if not SPECIAL.match(name):
                    names.add(name)

    tree = json.loads(dump)
    assert tree["kind"] == "NamespaceDecl" and tree["name"] == "genv", "clang gave no namespace genv"
    walk(tree)
    for gone in NOT_CALLS - names:
        fail("graphics.hpp has no %s any more: take it off NOT_CALLS" % gone)
    return sorted(names - NOT_CALLS)


def compact(code):
    return re.sub(r"\s+", "", code)


def mentions(spans, name):
    """Whether one of the code spans names `name` (an identifier, or an operator)."""
    if name.startswith("operator"):
        return any(compact(name) in compact(span) for span in spans)
    pattern = re.compile(r"(?<![\w])%s(?![\w])" % re.escape(name))
    return any(pattern.search(span) for span in spans)


# --- a guide's structure ---------------------------------------------------------------
def slug(text):
    text = re.sub(r"<[^>]+>", "", text)
    text = re.sub(r"`", "", text)
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", text)
    return re.sub(r"[^\w\- ]", "", html.unescape(text).strip().lower()).replace(" ", "-")


def parse(path):
    """Headings (level, text, anchor, first line, last line), fenced blocks, prose lines."""
    lines = open(path, encoding="utf-8").read().split("\n")
    headings, blocks, prose = [], [], []
    used = {}
    fence = None
    for number, line in enumerate(lines, 1):
        if fence is not None:
            if line.startswith("```"):
                blocks.append((fence[0], fence[1], "\n".join(fence[2])))
                fence = None
            else:
                fence[2].append(line)
            continue
        if line.startswith("```"):
            fence = (number, line[3:].strip(), [])
            continue
        prose.append((number, line))
        m = re.match(r"^(#{1,6}) (.*)$", line)
        if m:
            anchor = slug(m.group(2))
            n = used.get(anchor, 0)
            used[anchor] = n + 1
            headings.append([len(m.group(1)), m.group(2), anchor + ("-%d" % n if n else ""), number, None])
    for i, h in enumerate(headings):
        later = [g for g in headings[i + 1:] if g[0] <= h[0]]
        h[4] = later[0][3] - 1 if later else len(lines)
    return lines, headings, blocks, prose


def entries_of(path):
    lines, headings, blocks, prose = parse(path)
    entries = []
    for level, text, anchor, first, last in headings:
        if not re.fullmatch(r"`[^`]+`(, `[^`]+`)*", text):
            continue
        # the entry's own lines: up to its first subheading
        inner = [h for h in headings if first < h[3] <= last]
        end = inner[0][3] - 1 if inner else last
        body = "\n".join(lines[first - 1:end])
        examples = re.findall(r"^<!-- example: ([A-Za-z0-9_-]+) -->$", body, re.M)
        spans = re.findall(r"`([^`\n]+)`", "\n".join(l for n, l in prose if first <= n <= end))
        code = [b for b in blocks if first <= b[0] <= end]
        spans += [b[2] for b in code]
        entries.append({"anchor": anchor, "heading": text, "line": first, "examples": examples,
                        "spans": spans, "code": [b[2] for b in code]})
    return entries, headings, lines


def index_rows(lines, path):
    text = "\n".join(lines)
    m = re.search(r"^<!-- index -->$(.*?)^<!-- /index -->$", text, re.S | re.M)
    if not m:
        fail("%s: no index (<!-- index --> ... <!-- /index -->)" % path)
        return []
    return [(re.findall(r"`([^`]+)`", row.split("|")[1] if row.count("|") > 2 else row),
             re.findall(r"\]\(#([^)]+)\)", row))
            for row in m.group(1).split("\n") if row.startswith("|")]


def is_gif(name):
    script = os.path.join(REFERENCE, name + ".txt")
    return os.path.exists(script) and "# picture: gif" in open(script, encoding="utf-8").read().splitlines()


# --- links -----------------------------------------------------------------------------
anchor_cache = {}


def anchors(path):
    if path not in anchor_cache:
        anchor_cache[path] = {h[2] for h in parse(path)[1]}
    return anchor_cache[path]


def check_links(path):
    _, _, _, prose = parse(path)
    base = os.path.dirname(path)
    for number, line in prose:
        for target in re.findall(r"\]\(([^)\s]+)\)", line):
            if re.match(r"^[a-z]+:", target):
                continue
            file, _, anchor = target.partition("#")
            full = os.path.normpath(os.path.join(base, file)) if file else path
            where = "%s:%d: %s" % (os.path.relpath(path, ROOT), number, target)
            if not os.path.exists(full):
                fail(where + ": no such file")
            elif anchor and full.endswith(".md") and anchor not in anchors(full):
                fail(where + ": no such anchor")


def check_page(page):
    text = open(page, encoding="utf-8").read()
    ids = set(re.findall(r' id="([^"]+)"', text))
    folder = os.path.dirname(page)
    for href in re.findall(r'href="([^"]+)"', text):
        if re.match(r"^[a-z]+:", href) or href.startswith("run/"):
            continue  # the web site makes the run/ pages
        file, _, anchor = urllib.parse.unquote(href).partition("#")
        if file:
            target = os.path.join(folder, file)
            if not os.path.exists(target):
                fail("%s: a link to %s, which is not there" % (page, href))
            elif anchor and anchor not in set(re.findall(r' id="([^"]+)"',
                                                          open(target, encoding="utf-8").read())):
                fail("%s: a link to %s, an anchor %s does not have" % (page, href, file))
        elif anchor not in ids:
            fail("%s: a link to #%s, which no heading has" % (page, anchor))
    for src in re.findall(r'<img src="([^"]+)"', text):
        if not os.path.exists(os.path.join(folder, src)):
            fail("%s: the picture %s is not there" % (page, src))


# --- the checks ------------------------------------------------------------------------
def main():
    names = public_names()
    examples = sorted(f[:-4] for f in os.listdir(REFERENCE) if f.endswith(".cpp"))
    per_language = {}
    for language, path in GUIDES.items():
        if not os.path.exists(path):
            fail("%s is missing" % path)
            continue
        entries, headings, lines = entries_of(path)
        per_language[language] = entries
        rel = os.path.relpath(path, ROOT)
        used = []
        for e in entries:
            where = "%s:%d: the entry %s" % (rel, e["line"], e["heading"])
            if len(e["examples"]) != 1:
                fail("%s has %d examples, not one (<!-- example: NAME -->)" % (where, len(e["examples"])))
                continue
            name = e["examples"][0]
            used.append(name)
            if name != e["anchor"]:
                fail("%s: its anchor is #%s, its example %s: name them alike" % (where, e["anchor"], name))
            if not os.path.exists(os.path.join(REFERENCE, name + ".cpp")):
                fail("%s: no example docs/reference/%s.cpp" % (where, name))
            picture = os.path.join(REFERENCE, name + (".gif" if is_gif(name) else ".png"))
            if not os.path.exists(picture):
                fail("%s: no picture %s (make guide-pictures)" % (where, os.path.relpath(picture, ROOT)))
        for name in examples:
            if used.count(name) != 1:
                fail("%s: the example %s is in %d entries, not one" % (rel, name, used.count(name)))
        rows = index_rows(lines, rel)
        by_anchor = {e["anchor"]: e for e in entries}
        for name in names:
            if not any(mentions(e["spans"], name) for e in entries):
                fail("%s: no entry names %s, a public name of graphics.hpp" % (rel, name))
            rows_naming = [links for spans, links in rows
                           if mentions(spans, name) or (name in enums and mentions(spans, enums[name]))]
            if not rows_naming:
                fail("%s: the index has no row for %s" % (rel, name))
            elif not any(a in by_anchor and mentions(by_anchor[a]["spans"], name)
                         for links in rows_naming for a in links):
                fail("%s: the index's row for %s links to no entry that names it" % (rel, name))
        check_links(path)
    if len(per_language) == 2:
        en, hu = per_language["en"], per_language["hu"]
        if [e["anchor"] for e in en] != [e["anchor"] for e in hu]:
            fail("the guides' entries differ: English %s, Hungarian %s"
                 % ([e["anchor"] for e in en], [e["anchor"] for e in hu]))
        for a, b in zip(en, hu):
            if a["anchor"] == b["anchor"] and a["code"] != b["code"]:
                fail("the entry %s has other code in docs/hu/guide.md:%d than in docs/guide.md:%d"
                     % (a["anchor"], b["line"], a["line"]))
    check = subprocess.run([os.path.join(ROOT, "scripts", "guide-reference"), "check"] +
                           [p for p in GUIDES.values() if os.path.exists(p)])
    if check.returncode != 0:
        fail("the guides' examples differ from docs/reference/")
    os.makedirs(WORK, exist_ok=True)
    for path, page in ((GUIDES["en"], "guide.html"), (GUIDES["hu"], "guide-hu.html")):
        if os.path.exists(path):
            subprocess.run([os.path.join(ROOT, "scripts", "render-guide"), "--run-links", path,
                            os.path.join(WORK, page)], check=True)
    for page in ("guide.html", "guide-hu.html"):
        if os.path.exists(os.path.join(WORK, page)):
            check_page(os.path.join(WORK, page))
    print("guide_reference_test: %d public names, %d entries in each guide, %d failures"
          % (len(names), len(per_language.get("en", [])), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
