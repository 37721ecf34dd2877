#!/usr/bin/env python3
"""Checks the layering of the sources: every quoted #include of a file in a layer's folder names
a folder that layer may include. Exits non-zero and names each offending line otherwise.

  check-layers.py [SOURCE_DIR]

  layer                 may include
  pluginapi/, platform/ pluginapi/, platform/ (and resources/: the dialogs' resource numbers)
  engine/               engine/, platform/, pluginapi/
  mathlib/              mathlib/, engine/, platform/, pluginapi/
  editions/             editions/, engine/, mathlib/, platform/, pluginapi/, and of shell/ only
                        shell/EditionAccess.h (the few shell records an edition must read)
  host/                 host/, platform/, pluginapi/

Includes are repository-relative ("engine/jobs/JobRunner.h"); a relative path ("../") in these
layers is refused as well, since it could reach any folder. The engine's build target also
cannot see shell/, host/ or editions/ on its include path; this check says so before a build.
"""
import os
import re
import sys

ALLOWED = {
    "pluginapi": {"pluginapi", "platform"},
    "platform": {"pluginapi", "platform", "resources"},
    "engine": {"engine", "platform", "pluginapi"},
    "mathlib": {"mathlib", "engine", "platform", "pluginapi"},
    "editions": {"editions", "engine", "mathlib", "platform", "pluginapi", "shell/EditionAccess.h"},
    "host": {"host", "platform", "pluginapi"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def check(root):
    problems, files = [], 0
    for layer, allowed in sorted(ALLOWED.items()):
        for folder, _, names in os.walk(os.path.join(root, layer)):
            for name in sorted(names):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(folder, name)
                files += 1
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = m.group(1)
                        top = target.split("/")[0] if "/" in target else None
                        permitted = top is None or top in allowed or target in allowed
                        if target.startswith("..") or not permitted:
                            problems.append("%s:%d: %s may not include %s" % (
                                os.path.relpath(path, root), number, layer + "/", target))
    return files, problems


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..")
    files, problems = check(root)
    for p in problems:
        print(p)
    print("check-layers: %d files, %d includes across layers" % (files, len(problems)))
    sys.exit(1 if problems else 0)
