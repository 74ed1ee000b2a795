#!/usr/bin/env python3
"""Fails when a folder includes or links a folder on its own floor or a higher one.

The folders are floors (the layout in the README): a folder includes only
folders below it, so a subsystem that needs a higher one hands a hook down
or moves up. A program folder under apps/ includes the subsystems and the
shared apps/shell/, never another program's folder. Tests, fixtures and
benchmarks stand on top of everything and are not checked.

The libraries follow the same rule: a library declared in a folder's
CMakeLists.txt links only libraries declared on lower floors (or in its own
folder), so the link line of a program lists them in floor order and an
include that reaches up fails to link as well.

Usage: check_floors.py [REPOSITORY]   (default: the folder above this script)
Prints one line per include or link that reaches up and exits 1 when there
is one.
"""

import os
import re
import sys

# From the ground up; folders on one line share a floor and do not include
# each other.
FLOORS = [
    ["platform"],
    ["core"],
    ["windows", "dataforms"],
    ["printing", "masters"],
    ["edi"],
    ["products"],
    ["orders"],
    ["logistics"],
    ["offers"],
    ["florecom"],
    ["takeover"],
    ["reports"],
    ["apps"],
]

# Folders that hold no product code of a floor: the tests' support, the
# benchmarks and the developers' tools stand on top of every floor.
NOT_CHECKED = {"testing", "bench", "tools", "build", "cmake", "dictionary"}

# apps/shell is the programs' shared frame; every other folder under apps/
# is one program.
SHARED_APPS_FOLDER = "shell"

SOURCE_ENDINGS = (".h", ".cpp", ".hpp", ".cc", ".c", ".cpp.in", ".h.in")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def floor_of(folder):
    for number, folders in enumerate(FLOORS):
        if folder in folders:
            return number
    return None


def is_test_path(parts):
    return any(part in ("tests", "fixtures") for part in parts)


def reaches_up(source_parts, target_parts):
    """The reason the include is not allowed, or None."""
    source_top, target_top = source_parts[0], target_parts[0]
    source_floor, target_floor = floor_of(source_top), floor_of(target_top)
    if target_floor is None:
        return None
    if source_top == target_top:
        if source_top != "apps" or len(source_parts) < 3 or len(target_parts) < 2:
            return None
        source_program, target_program = source_parts[1], target_parts[1]
        if target_program in (source_program, SHARED_APPS_FOLDER):
            return None
        if source_program == SHARED_APPS_FOLDER:
            return "the programs' shared folder includes a program"
        return "a program includes another program's folder"
    if target_floor > source_floor:
        return "includes a higher floor"
    if target_floor == source_floor:
        return "includes a folder on its own floor"
    return None


def check(repository):
    findings = []
    for top in sorted(os.listdir(repository)):
        if top.startswith(".") or top in NOT_CHECKED or floor_of(top) is None:
            continue
        for folder, subfolders, files in os.walk(os.path.join(repository, top)):
            subfolders[:] = sorted(d for d in subfolders if not d.startswith("."))
            relative = os.path.relpath(folder, repository)
            parts = relative.split(os.sep)
            if is_test_path(parts):
                subfolders[:] = []
                continue
            for name in sorted(files):
                if not name.endswith(SOURCE_ENDINGS):
                    continue
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8", errors="replace") as source:
                    for number, line in enumerate(source, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        target = match.group(1)
                        target_parts = target.split("/")
                        if len(target_parts) < 2:
                            continue
                        reason = reaches_up(parts + [name], target_parts)
                        if reason:
                            findings.append(f"{relative}/{name}:{number}: {reason}: {target}")
    return findings


LIBRARY_CALL = re.compile(r"\b(plonix_add_library|add_library|target_link_libraries)\s*\((.*?)\)", re.S)
LINK_KEYWORDS = {"SOURCES", "WIDGETS", "SHARED", "OUTPUT_NAME", "STATIC", "PRIVATE", "PUBLIC", "INTERFACE"}


def library_links(repository):
    """Each library declared in a checked folder: its folder, and the names it links."""
    declared, linked = {}, {}
    for top in sorted(os.listdir(repository)):
        if top.startswith(".") or top in NOT_CHECKED or floor_of(top) is None:
            continue
        for folder, subfolders, files in os.walk(os.path.join(repository, top)):
            subfolders[:] = sorted(d for d in subfolders if not d.startswith("."))
            parts = os.path.relpath(folder, repository).split(os.sep)
            if is_test_path(parts) or "CMakeLists.txt" not in files:
                continue
            with open(os.path.join(folder, "CMakeLists.txt"), encoding="utf-8") as lists:
                text = re.sub(r"#.*", "", lists.read())
            # The libraries apps/CMakeLists.txt itself declares are the
            # programs' shared frame.
            if parts == ["apps"]:
                parts = ["apps", SHARED_APPS_FOLDER]
            for call in LIBRARY_CALL.finditer(text):
                words = call.group(2).split()
                if not words:
                    continue
                name, rest = words[0], words[1:]
                if call.group(1) != "target_link_libraries":
                    declared[name] = parts
                    rest = rest[rest.index("LINK") + 1:] if "LINK" in rest else []
                linked.setdefault(name, []).extend(w for w in rest if w not in LINK_KEYWORDS)
    return declared, linked


def check_links(repository):
    declared, linked = library_links(repository)
    findings = []
    for name, libraries in sorted(linked.items()):
        if name not in declared:
            continue
        for library in libraries:
            if library not in declared:
                continue
            reason = reaches_up(declared[name] + [name], declared[library] + [library])
            if reason:
                findings.append(f"{'/'.join(declared[name])}/CMakeLists.txt: {name} links {library} "
                                f"of {'/'.join(declared[library])}: {reason.replace('includes', 'links')}")
    return findings


def main():
    repository = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    findings = check(os.path.abspath(repository)) + check_links(os.path.abspath(repository))
    for finding in findings:
        print(finding)
    if findings:
        print(f"{len(findings)} include(s) reach a floor they may not reach", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
