#!/usr/bin/env bash
# Reads the window as a Linux screen reader does (AT-SPI, through
# python3-pyatspi) and checks that every edit and drop-down of the
# configuration groups is labelled by its label, each edit called by the
# label's caption, and that "Scan Infos" and the status bar are in the tree.
# Runs the program under its own Xvfb and D-Bus session; prints what it read.
# Usage: scripts/atspi-check.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
program="$build/app/orvandel"
[[ -x "$program" ]] || { echo "atspi-check.sh: build $program first" >&2; exit 2; }
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "atspi-check.sh: needs python3-pyatspi" >&2; exit 2; }

read -r -d '' reader <<'EOF' || true
import sys, time
import pyatspi

app = None
deadline = time.time() + 30
while app is None and time.time() < deadline:
    for candidate in pyatspi.Registry.getDesktop(0):
        if candidate is not None and candidate.name.lower() == "orvandel":
            app = candidate
    time.sleep(0.5)
if app is None:
    sys.exit("the program did not show up on the accessibility bus")

faults = []
seen = {}
checked = []

def labels_of(node):
    return [r.getTarget(i).name for r in node.getRelationSet()
            if r.getRelationType() == pyatspi.RELATION_LABELLED_BY for i in range(r.getNTargets())]

def walk(node, parent_role=""):
    role = node.getRoleName()
    seen[role] = seen.get(role, []) + [node.name]
    labels = labels_of(node)
    in_groups = any(l.strip().startswith("Configuration") for l in labels)
    if role in ("text", "combo box") and in_groups and parent_role != "combo box":
        captions = [l for l in labels if l.endswith(" :")]
        checked.append(node.name)
        print(f"{role:10} {node.name!r:28} labelled by {captions}")
        if not captions:
            faults.append(f"{role} {node.name!r} has no label")
        elif role == "text" and node.name != captions[0][:-2]:
            faults.append(f"{role} {node.name!r} is not called {captions[0][:-2]!r}")
    for child in node:
        if child is not None:
            walk(child, role)

walk(app)
if len(checked) != 51:  # 24 edits and 27 drop-downs
    faults.append(f"{len(checked)} fields found in the groups instead of 51")
# Two columns (label, value): a tree table to a screen reader.
if not any("Scan Infos" in seen.get(role, []) for role in ("list", "tree table", "tree", "table")):
    faults.append("no list called 'Scan Infos'")
if "status bar" not in seen:
    faults.append("no status bar")
for fault in faults:
    print("FAULT:", fault)
sys.exit(1 if faults else 0)
EOF

export program reader
xvfb-run -a dbus-run-session -- bash -c '
  QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$program" &
  pid=$!
  status=0
  /usr/bin/python3 -c "$reader" || status=$?
  kill "$pid"
  wait "$pid" || true
  exit "$status"
' 2> >(grep -v -e "dbus-daemon" -e "SpiRegistry" -e XDG_RUNTIME_DIR >&2)
