#!/usr/bin/env python3
"""Fails when a folder includes a folder on its own floor or a higher one.

The folders are floors (the layout in the README): a folder includes only
folders below it, so a subsystem that needs a higher one hands a hook down
or moves up. A program folder under apps/ includes the subsystems and the
shared apps/shell/, never another program's folder. Tests, fixtures and
benchmarks stand on top of everything and are not checked.

Usage: check_floors.py [REPOSITORY]   (default: the folder above this script)
Prints one line per include that reaches up and exits 1 when there is one.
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


def main():
    repository = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    findings = check(os.path.abspath(repository))
    for finding in findings:
        print(finding)
    if findings:
        print(f"{len(findings)} include(s) reach a floor they may not reach", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
