#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""The modules of the project and the arrows between them, drawn from the
#include lines of src/, tests/ and bench/: one line an arrow, "from -> to"
with the number of include lines behind it. A module is a folder of src/;
tests/ and bench/ are one module each, above all of src/.

Each module has a floor (LAYERS below). An include may point into its own
module, into one on a lower floor or into one on the same floor, never up:
the ground floor includes nothing of the project, and nothing of the
filter's modules or the printer's model includes the driver. The script
fails, naming every arrow that points up and every folder of src/ that
LAYERS does not place.

  scripts/include-graph.py [TOP]    TOP: the project's top folder (default:
                                    the folder above this script's)
"""
import pathlib
import re
import sys

# Floors, lowest first.
LAYERS = [
    ["base"],                                   # the ground floor
    ["options", "body", "setup", "printer"],    # the filter's modules, the printer's model
    ["driver"],                                 # the filter's top: the job
    ["text", "glyphs"],                         # the text of a job, the glyphs the printer lacks
    ["cups", "view", "app"],                    # the programs around the filter
    ["tests", "bench"],
]
FLOOR = {module: floor for floor, modules in enumerate(LAYERS) for module in modules}
SOURCES = (".h", ".cpp", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')


def module_of(top, path):
    parts = path.relative_to(top).parts
    return parts[1] if parts[0] == "src" else parts[0]


def target_of(top, path, quote, name):
    """The module an include line names, or None for a header from outside."""
    if quote == '"' and (path.parent / name).is_file():
        return module_of(top, path.parent / name)
    for root in (top / "src", top):
        if (root / name).is_file():
            return module_of(top, root / name)
    return None


def main():
    top = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent).resolve()
    arrows = {}
    unplaced = set()
    for folder in ("src", "tests", "bench"):
        for path in sorted((top / folder).rglob("*")):
            if path.suffix not in SOURCES or not path.is_file():
                continue
            source = module_of(top, path)
            if source not in FLOOR:
                unplaced.add(source)
            for line in path.read_text(encoding="utf-8", errors="replace").splitlines():
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = target_of(top, path, match.group(1), match.group(2))
                if target is None or target == source:
                    continue
                arrows.setdefault((source, target), []).append(path.relative_to(top))

    faults = [f"src/{module}: a folder with no floor in LAYERS" for module in sorted(unplaced)]
    for (source, target), paths in sorted(arrows.items(), key=lambda a: (FLOOR.get(a[0][0], -1), a[0])):
        print(f"{source} -> {target} ({len(paths)})")
        if source in FLOOR and target in FLOOR and FLOOR[target] > FLOOR[source]:
            faults.append(f"{source} -> {target}: an arrow up, from {', '.join(sorted(set(map(str, paths))))}")
    for fault in faults:
        print(f"include-graph: {fault}", file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
