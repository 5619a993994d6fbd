#!/usr/bin/env python3
# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

"""The notices of the other software that a Windows exe or a web page holds,
worked out from what its link took in, with each notice's text copied from
where its package keeps it, never written out by hand.

  notices.py windows --map MAP --link-dir DIR --out NOTICES.txt
      [--bundled NAME ROOT NOTICE COMPILE_COMMANDS]
  notices.py record --trace TRACE --reads READS -- LINK COMMAND...
  notices.py web --trace TRACE --reads READS --link-dir DIR --licence LICENSE
      --emscripten-root ROOT --emscripten-cache CACHE --copyright COPYRIGHT --out licences.html

windows reads GNU ld's link map: every archive member and object file it
took in is the project's own (under --link-dir), a library built here from
another project's source (--bundled: its NOTICE file, and the notices at the
head of each of its source files that went in, from its build's
compile_commands.json), or a Debian package's, whose copyright file is then
copied whole.

record runs an emcc link with wasm-ld's --trace on, keeping the files the
linker took in (its standard output) in TRACE, and the files emscripten's
JavaScript compiler read in READS; web then matches each of those, as a
source file of Debian's emscripten, against the paragraphs of the package's
DEP-5 copyright file.

Nothing written depends on where or when it was built: no build paths, no
dates, the same bytes from the same packages.
"""

import argparse
import html
import json
import os
import re
import shlex
import subprocess
import sys
import textwrap
from collections import OrderedDict

RULE = "-" * 78


def fail(message):
    sys.exit("notices.py: " + message)


def read_text(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def under(path, root):
    return os.path.commonpath([path, root]) == root


# --- What the link took in ------------------------------------------------------

ARCHIVE_MEMBER = re.compile(r"^(.*?\.a)\(([^()]+)\)")


def ld_map_inputs(map_file, link_dir):
    """(file, member) for every archive member GNU ld's map says it included,
    and (file, None) for every object file it loaded whole."""
    inputs = []
    in_members = False
    with open(map_file, encoding="utf-8", errors="surrogateescape") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("Archive member included"):
                in_members = True
            elif re.match(r"^(Allocating common symbols|Discarded input sections|Memory Configuration)", line):
                in_members = False
            elif in_members:
                m = ARCHIVE_MEMBER.match(line)
                if m:
                    inputs.append((m.group(1), m.group(2)))
            elif line.startswith("LOAD ") and re.search(r"\.(o|obj)$", line):
                inputs.append((line[len("LOAD "):], None))
    if not inputs:
        fail(f"{map_file} names no input file: is it GNU ld's link map (-Wl,-Map)?")
    return [(os.path.normpath(os.path.join(link_dir, path)), member) for path, member in inputs]


def trace_inputs(trace_file, link_dir):
    """(file, member) for each line of wasm-ld's --trace."""
    inputs = []
    for line in read_text(trace_file).splitlines():
        m = re.match(r"^(.*)\(([^()]+)\)$", line.strip())
        path, member = (m.group(1), m.group(2)) if m else (line.strip(), None)
        path = os.path.normpath(os.path.join(link_dir, path))
        if os.path.isfile(path):  # not a word of the link's own
            inputs.append((path, member))
    if not inputs:
        fail(f"{trace_file} names no input file: was the page linked with -Wl,--trace?")
    return inputs


# --- Notices in source files -------------------------------------------------------

COPYRIGHT_LINE = re.compile(r"^(portions )?copyright\b\s*(\(c\)|©|\d)", re.I)
PERMISSION_LINE = re.compile(r"^permission (is hereby granted|to use)", re.I)


def head_notice(source):
    """The copyright lines and the permission text of the first comment in a
    C source file that has a copyright line."""
    with open(source, "rb") as f:
        data = f.read()
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError:
        text = data.decode("latin-1")  # older sources' own encoding
    for comment in re.findall(r"/\*(.*?)\*/", text, re.S):
        lines = [re.sub(r"^\s*\*? ?", "", line).rstrip() for line in comment.splitlines()]
        copyrights = [line.strip() for line in lines if COPYRIGHT_LINE.match(line.strip())]
        if not copyrights:
            continue
        start = next((i for i, line in enumerate(lines) if PERMISSION_LINE.match(line.strip())), None)
        permission = "\n".join(lines[start:]).strip() if start is not None else ""
        return copyrights, permission
    return [], ""


def bundled_section(name, notice, compile_commands, members):
    """NOTICE whole, then the notices at the head of the files that went in,
    one permission text each with every copyright line that comes with it."""
    with open(compile_commands, encoding="utf-8") as f:
        entries = json.load(f)
    sources = {}
    for entry in entries:
        # CMake's Makefiles name the object only in the command.
        words = entry.get("arguments") or shlex.split(entry.get("command", ""))
        output = entry.get("output") or next((b for a, b in zip(words, words[1:]) if a == "-o"), None)
        if output:
            sources[os.path.basename(output)] = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    groups = OrderedDict()
    for member in sorted(set(members)):
        source = sources.get(member)
        if source is None:
            fail(f"{name}: {compile_commands} does not say which source file {member} was compiled from")
        copyrights, permission = head_notice(source)
        key = re.sub(r"\s+", " ", permission)
        group = groups.setdefault(key, (permission, OrderedDict()))
        for line in copyrights:
            group[1][line] = None
    out = [read_text(notice).strip("\n"), ""]
    if groups:
        out += [textwrap.fill("The files of %s linked into the program carry these notices at their head:" % name,
                              78), ""]
        for permission, copyrights in groups.values():
            out += ["  " + line for line in copyrights]
            if permission:
                out += [""] + ["  " + line if line else "" for line in permission.splitlines()]
            out.append("")
    return "\n".join(out).rstrip("\n")


# --- Debian packages ---------------------------------------------------------------

def debian_packages(paths):
    """Each path's Debian package, from dpkg's own record of what it installed."""
    owners = {}
    wanted = sorted(set(paths))
    status = subprocess.run(["dpkg-query", "-S", *wanted], capture_output=True, text=True)
    for line in status.stdout.splitlines():
        names, _, path = line.partition(": ")
        if path in wanted and "diversion" not in names:
            owners[path] = names.split(",")[0].split(":")[0].strip()
    missing = [path for path in wanted if path not in owners]
    if missing:
        fail("no Debian package holds " + ", ".join(missing) + ", so its notice cannot be found")
    return owners


def package_version(package):
    return subprocess.run(["dpkg-query", "-W", "-f=${Version}", package],
                          capture_output=True, text=True, check=True).stdout


GCC_EXCEPTION = "GCC RUNTIME LIBRARY EXCEPTION"
GCC_EXCEPTION_NOTE = """\
The copyright file below names the GCC run-time libraries that are under
the GNU General Public License, version 3 or later, with the GCC Runtime
Library Exception, version 3.1. Linked into a program that GCC compiled,
as they are here, the exception lets that program be distributed under
terms of its own choosing. The exception's text is in the copyright file;
the licence's follows it, from /usr/share/common-licenses/GPL-3."""


def windows(args):
    link_dir = os.path.abspath(args.link_dir)
    inputs = ld_map_inputs(args.map, link_dir)
    bundled = None
    if args.bundled:
        name, root, notice, compile_commands = args.bundled
        bundled = (name, os.path.abspath(root), notice, compile_commands)

    bundled_members = []
    system = OrderedDict()
    for path, member in inputs:
        if bundled and under(path, bundled[1]):
            if member is None:
                fail(f"{path}: an object file of {bundled[0]} loaded whole, whose source is not known")
            bundled_members.append(member)
        elif under(path, link_dir):
            continue  # the project's own
        else:
            system.setdefault(os.path.realpath(path), None)

    owners = debian_packages(system)
    # Packages with the same copyright file (GCC's share one) are one section.
    sections = OrderedDict()
    for path in system:
        package = owners[path]
        copyright_file = f"/usr/share/doc/{package}/copyright"
        text = read_text(copyright_file)
        section = sections.setdefault(text, {"packages": OrderedDict(), "files": OrderedDict()})
        section["packages"][package] = None
        section["files"][os.path.basename(path)] = None

    out = ["Flag Viewer: the notices of the other software in flag-viewer.exe",
           "=" * 66,
           "",
           "flag-viewer.exe is the flag-viewer authors' work, under the MIT licence",
           "(LICENSE.txt, beside this file). Parts of the software below are linked",
           "into it, and so come with it, each under its own licence and notices.",
           ""]
    listing, bodies = [], []
    number = 0
    if bundled and bundled_members:
        number += 1
        listing.append(f"  {number}. {bundled[0]}")
        bodies.append("\n".join([RULE, f"{number}. {bundled[0]}", "",
                                 bundled_section(bundled[0], bundled[2], bundled[3], bundled_members)]))
    for text, section in sorted(sections.items(), key=lambda item: list(item[1]["packages"])):
        number += 1
        packages = ", ".join(f"{p} {package_version(p)}" for p in section["packages"])
        files = ", ".join(sorted(section["files"]))
        listing.append(textwrap.fill(f"{number}. The Debian package {packages}: {files}", 78,
                                     initial_indent="  ", subsequent_indent="     "))
        body = [RULE, f"{number}. {packages}", "", textwrap.fill(f"Linked in: {files}.", 78), ""]
        copyright_name = "/usr/share/doc/%s/copyright" % next(iter(section["packages"]))
        if GCC_EXCEPTION in text:
            body += [GCC_EXCEPTION_NOTE, ""]
        body += [f"{copyright_name}:", "", text.strip("\n")]
        if GCC_EXCEPTION in text:
            body += ["", RULE, "/usr/share/common-licenses/GPL-3:", "", read_text("/usr/share/common-licenses/GPL-3").strip("\n")]
        bodies.append("\n".join(body))
    out += listing + [""] + ["\n\n".join(bodies), ""]
    write(args.out, "\n".join(out))


# --- The web page ------------------------------------------------------------------

def dep5(copyright_file):
    """A DEP-5 copyright file's paragraphs, each a dict of field to value
    (continuation lines kept, their one leading space taken off)."""
    paragraphs = []
    for block in re.split(r"\n\s*\n", read_text(copyright_file)):
        fields, key = {}, None
        for line in block.splitlines():
            if line.startswith((" ", "\t")) and key:
                fields[key] += "\n" + line[1:]
            elif ":" in line:
                key, _, value = line.partition(":")
                fields[key] = value.strip()
        if fields:
            paragraphs.append(fields)
    return paragraphs


def dep5_glob(pattern):
    return re.compile("".join(".*" if c == "*" else "." if c == "?" else re.escape(c) for c in pattern) + r"\Z")


def field_text(value):
    """A field's lines as they read ('.' lines are its blank lines)."""
    return "\n".join("" if line.strip() == "." else line for line in value.split("\n")).strip("\n")


def licence_text(value):
    """A License field's name, and its text when the field has one."""
    name, _, text = value.partition("\n")
    return name.strip(), field_text(text)


def licence_names(name):
    """The licences an expression names: 'A or B', 'A and B', 'A with X exception'."""
    names = []
    for part in re.split(r"\s+(?:or|and)\s+|,\s*", name):
        part = part.strip()
        if part:
            names.append(part)
            m = re.match(r"^(.*?)\s+with\s+.*exception$", part)
            if m:
                names.append(m.group(1))
    return names


def emscripten_sources(root, cache, inputs, link_dir):
    """The emscripten source files that went into the module, by the name of
    each archive member the linker took in from its libraries (in its root
    or its cache)."""
    lib = os.path.join(root, "system", "lib")
    by_stem = {}
    for folder, dirs, files in os.walk(lib):
        dirs.sort()
        for file in sorted(files):
            stem, ext = os.path.splitext(file)
            if ext in (".c", ".cc", ".cpp", ".S", ".s"):
                by_stem.setdefault(stem, []).append(os.path.relpath(os.path.join(folder, file), root))
    sources = OrderedDict()
    for path, member in inputs:
        if not any(under(os.path.realpath(path), os.path.realpath(r)) for r in (root, cache)):
            if under(path, link_dir):
                continue  # the project's own
            fail(f"{path} is neither the project's nor emscripten's, so its notice is not known")
        name = member or os.path.basename(path)
        stem = os.path.splitext(name)[0]
        # Newer emscriptens tell apart sources of one name by a suffix: _Exit__1.o.
        found = by_stem.get(stem) or by_stem.get(re.sub(r"__\d+$", "", stem))
        if not found:
            fail(f"no source in {lib} for {name} of {os.path.basename(path)}, so its notice is not known")
        for source in found:  # every candidate, where names repeat
            sources[source] = None
    return list(sources)


def javascript_sources(root, reads_file):
    """The scripts of emscripten's that its JavaScript compiler read while it
    wrote the page's script: src/compiler.js up to emscripten 3, and
    tools/compiler.mjs from 4 on."""
    root = os.path.realpath(root)
    sources = OrderedDict()
    for line in read_text(reads_file).splitlines():
        main, _, path = line.partition("\t")
        main = os.path.realpath(main)
        if (under(main, root) and os.path.splitext(os.path.basename(main))[0] == "compiler"
                and path.endswith((".js", ".mjs")) and under(os.path.realpath(path), root)):
            sources[os.path.relpath(os.path.realpath(path), os.path.realpath(root))] = None
    if not sources:
        fail(f"{reads_file} names no file emscripten's JavaScript compiler read: was the link made through 'record'?")
    return sorted(sources)


def web(args):
    root = os.path.realpath(args.emscripten_root)
    link_dir = os.path.abspath(args.link_dir)
    # What the project builds is its own, whichever of its folders a page is linked in.
    own = os.path.abspath(args.build_dir or link_dir)
    files = emscripten_sources(root, args.emscripten_cache, trace_inputs(args.trace, link_dir), own)
    files += javascript_sources(root, args.reads)
    paragraphs = dep5(args.copyright)
    header = paragraphs[0]
    standalone = {}
    for p in paragraphs:
        if "License" in p and "Files" not in p:
            name, text = licence_text(p["License"])
            standalone.setdefault(name, text)
    globbed = [(p, [dep5_glob(g) for g in p["Files"].split()]) for p in paragraphs if "Files" in p]

    # The last paragraph that matches a file is its own (DEP-5's rule).
    matched = OrderedDict()
    for file in files:
        own = None
        for index, (p, globs) in enumerate(globbed):
            if any(g.match(file) for g in globs):
                own = index
        if own is None:
            fail(f"{args.copyright} has no paragraph for {file}")
        matched.setdefault(own, []).append(file)

    licences = OrderedDict()
    parts = []
    for index in sorted(matched):
        p = globbed[index][0]
        name, text = licence_text(p["License"])
        for licence in licence_names(name):
            licences.setdefault(licence, None)
        if text:
            licences[name] = text
        part = ["<section>",
                "<h3>Under %s</h3>" % html.escape(name),
                "<p>%s</p>" % html.escape(", ".join(matched[index])),
                "<dl>",
                "<dt>Copyright</dt><dd><pre>%s</pre></dd>" % html.escape(field_text(p.get("Copyright", "")))]
        for field, title in (("License-Grant", "Licence grant"), ("Comment", "Comment")):
            if p.get(field):
                part.append("<dt>%s</dt><dd><pre>%s</pre></dd>" % (title, html.escape(field_text(p[field]))))
        part.append("</dl>")
        # A file the paragraph takes its copyright from, as musl's COPYRIGHT.
        for ref in re.findall(r"<([^<>\s]+)>", p.get("Comment", "")):
            path = os.path.join(root, ref)
            if os.path.isfile(path):
                part.append("<h4>%s</h4>\n<pre>%s</pre>" % (html.escape(ref), html.escape(read_text(path).strip("\n"))))
        part.append("</section>")
        parts.append("\n".join(part))

    texts = []
    for licence in licences:
        text = licences[licence] or standalone.get(licence)
        if text is None:
            if any(other.startswith(licence + " with ") for other in licences):
                continue  # named for its exception, whose paragraph has the text
            fail(f"{args.copyright} has no text for the licence {licence}")
        texts.append("<section>\n<h3>%s</h3>\n<pre>%s</pre>\n</section>" % (html.escape(licence), html.escape(text)))

    version = package_version("emscripten")
    out = f"""<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'self'; object-src 'none'; base-uri 'none'; form-action 'none'">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Flag Viewer: licences</title>
<link rel="icon" href="icon.svg" type="image/svg+xml">
<link rel="stylesheet" href="style.css">
</head>
<body class="licences">
<main>
<h1>Licences</h1>
<p>The page is the flag-viewer authors' work, under the MIT licence. Emscripten
compiled it, and put parts of its own run-time and libraries in it: they are
listed below, each with its copyright and licence, as Debian's emscripten
{html.escape(version)} states them (its <code>{html.escape(args.copyright)}</code>).</p>
<section>
<h2>Flag Viewer</h2>
<pre>{html.escape(read_text(args.licence).strip(chr(10)))}</pre>
</section>
<section>
<h2>{html.escape(header.get("Upstream-Name", "emscripten"))}: what the page holds</h2>
{chr(10).join(parts)}
</section>
<section>
<h2>The licences' texts</h2>
{chr(10).join(texts)}
</section>
</main>
</body>
</html>
"""
    write(args.out, out)


# --- Recording a web link ------------------------------------------------------------

def record(args):
    """Runs the link with emscripten's JavaScript compiler's reads logged."""
    hook = os.path.join(os.path.dirname(os.path.abspath(__file__)), "notices-reads.js")
    for path in (args.trace, args.reads):
        os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    open(args.reads, "w").close()
    env = dict(os.environ)
    env["FLAG_VIEWER_NOTICES_READS"] = os.path.abspath(args.reads)
    # Quoted: NODE_OPTIONS is split at blanks, and the checkout's path may have some.
    env["NODE_OPTIONS"] = (env.get("NODE_OPTIONS", "") + ' --require "%s"' % hook.replace('"', '\\"')).strip()
    with open(args.trace, "w") as trace:
        status = subprocess.run(args.command, stdout=trace, env=env).returncode
    # Whatever else the link said there is its own, and shown as it would be.
    for line in read_text(args.trace).splitlines():
        if line.strip() and not os.path.isfile(re.sub(r"\([^()]+\)$", "", line.strip())):
            print(line)
    sys.exit(status)


def write(path, text):
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path + ".part", "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    os.replace(path + ".part", path)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="what", required=True)
    w = commands.add_parser("windows")
    w.add_argument("--map", required=True)
    w.add_argument("--link-dir", required=True)
    w.add_argument("--bundled", nargs=4, metavar=("NAME", "ROOT", "NOTICE", "COMPILE_COMMANDS"))
    w.add_argument("--out", required=True)
    r = commands.add_parser("record")
    r.add_argument("--trace", required=True)
    r.add_argument("--reads", required=True)
    r.add_argument("command", nargs=argparse.REMAINDER)
    e = commands.add_parser("web")
    e.add_argument("--trace", required=True)
    e.add_argument("--reads", required=True)
    e.add_argument("--link-dir", required=True)
    e.add_argument("--build-dir")
    e.add_argument("--licence", required=True)
    e.add_argument("--emscripten-root", required=True)
    e.add_argument("--emscripten-cache", required=True)
    e.add_argument("--copyright", required=True)
    e.add_argument("--out", required=True)
    args = parser.parse_args()
    if args.what == "record":
        if args.command[:1] == ["--"]:
            args.command = args.command[1:]
        if not args.command:
            parser.error("record: no link command after --")
        record(args)
    elif args.what == "windows":
        windows(args)
    else:
        web(args)


if __name__ == "__main__":
    main()
