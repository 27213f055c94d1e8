#!/usr/bin/python3
"""Checks that every source and every header of ours compiles on its own,
so that a missing include shows at once rather than when a batch
(ORV_UNITY) or an include order happens to change: each source with its
own flags, each header included alone by an otherwise empty source with
the flags of a source beside it. Syntax only: nothing is generated, which
costs a fraction of a compile. A header that its source includes first,
before anything else, is checked by that source's compile and not again.

Usage: check-includes.py <build-folder> <jobs> [<path>...]
With paths (files or folders, relative to the source tree), only what lies
there is checked. The build folder is a plain (non-batched) configure, whose
compile_commands.json names each source; its generated headers must exist.
"""
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys

# Folders of the tree that hold no sources of ours.
SKIPPED_FOLDERS = {".git", "data", "resources", "cmake"}


def source_command(entry):
    """The entry's compile command with its output dropped: syntax only."""
    words = shlex.split(entry["command"])
    kept = []
    skip_next = False
    for word in words:
        if skip_next:
            skip_next = False
            continue
        if word == "-o":
            skip_next = True
            continue
        if word == "-c" or word == entry["file"]:
            continue
        kept.append(word)
    return kept + ["-fsyntax-only"]


def our_headers(top, build):
    for folder, subfolders, files in os.walk(top):
        relative = os.path.relpath(folder, top)
        first = relative.split(os.sep)[0]
        subfolders[:] = [
            name
            for name in subfolders
            if name not in SKIPPED_FOLDERS and not name.startswith("build")
            and os.path.join(folder, name) != build
        ]
        if first in SKIPPED_FOLDERS:
            continue
        for name in files:
            if name.endswith(".h"):
                yield os.path.join(folder, name)


def first_include(source, command):
    """The header of ours that the source includes before anything else (only
    comments and blank lines above it), or None. Compiling that source alone
    compiles the header on its own too, with the source's very flags."""
    with open(source, encoding="utf-8", errors="replace") as file:
        text = file.read()
    # Comments go; a "//" or "/*" inside a string cannot come before the
    # first directive.
    text = re.sub(r"/\*.*?\*/|//[^\n]*", " ", text, flags=re.S)
    found = re.match(r'\s*#\s*include\s*"([^"]+)"', text)
    if not found:
        return None
    # Where the compiler looks for a quoted include: the source's own folder,
    # then the folders the command names, in order.
    folders = [os.path.dirname(source)]
    for index, word in enumerate(command):
        if word in ("-I", "-iquote") and index + 1 < len(command):
            folders.append(command[index + 1])
        elif word.startswith("-iquote") and len(word) > len("-iquote"):
            folders.append(word[len("-iquote"):])
        elif word.startswith("-I") and len(word) > 2:
            folders.append(word[2:])
    for folder in folders:
        candidate = os.path.normpath(os.path.join(folder, found.group(1)))
        if os.path.isfile(candidate):
            return candidate
    return None


def flags_for(header, flags_by_folder, top):
    """The flags of a source in the header's folder, or in the nearest folder
    above it that has one."""
    folder = os.path.dirname(header)
    while True:
        if folder in flags_by_folder:
            return flags_by_folder[folder]
        if folder == top or len(folder) <= len(top):
            return None
        folder = os.path.dirname(folder)


def run(job):
    name, command, stdin = job
    done = subprocess.run(command, input=stdin, capture_output=True, text=True)
    return name, done.returncode, done.stdout + done.stderr


def main():
    build = os.path.abspath(sys.argv[1])
    jobs = int(sys.argv[2]) if len(sys.argv) > 2 else os.cpu_count()
    with open(os.path.join(build, "compile_commands.json")) as file:
        entries = json.load(file)
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    wanted = [os.path.normpath(os.path.join(top, path)) for path in sys.argv[3:]]

    def is_wanted(path):
        return not wanted or any(path == w or path.startswith(w + os.sep) for w in wanted)

    checks = []
    flags_by_folder = {}
    seen = set()
    # Headers that a checked source includes first: checked with it.
    covered = set()
    for entry in entries:
        source = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
        # Generated sources and a source shared by several programs once.
        if not source.startswith(top + os.sep) or source.startswith(build + os.sep) or source in seen:
            continue
        seen.add(source)
        command = source_command(entry)
        flags_by_folder.setdefault(os.path.dirname(source), command)
        if is_wanted(source):
            checks.append((os.path.relpath(source, top), command + [source], None))
            covered.add(first_include(source, command))

    for header in sorted(our_headers(top, build)):
        command = flags_for(header, flags_by_folder, top)
        if command is None or not is_wanted(header) or header in covered:
            continue
        # Included by an otherwise empty source, so that the header is not
        # the main file (where "#pragma once" draws a warning).
        checks.append((os.path.relpath(header, top), command + ["-x", "c++", "-"], '#include "%s"\n' % header))

    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for name, status, output in pool.map(run, checks):
            if status != 0:
                failed.append(name)
                print("== %s does not compile on its own:\n%s" % (name, output), flush=True)
    print("%d sources and headers checked, %d do not compile on their own" % (len(checks), len(failed)))
    for name in failed:
        print("  " + name)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
