#!/usr/bin/env bash
# Runs clang-tidy with the root's .clang-tidy over the project's own
# translation units, as the clang preset compiles them (the fuzz targets as
# the fuzz preset does), one per core. Any finding fails the run.
#   bash scripts/tidy.sh          every tracked .cpp file
#   bash scripts/tidy.sh FILE...  only those, named from the repository root
set -euo pipefail

cd "$(dirname "$0")/.."

# Configuring is enough: the only generated header is written then.
for preset in clang fuzz; do
  if [ ! -f "build/$preset/compile_commands.json" ]; then
    cmake --preset "$preset" >/dev/null
  fi
done

# One database of tracked sources only, so that nothing generated is read.
mkdir -p build/tidy
git ls-files '*.cpp' >build/tidy/tracked
python3 - "$@" <<'EOF'
import json, os, sys

root = os.getcwd()
tracked = {os.path.join(root, path) for path in open("build/tidy/tracked").read().split()}
wanted = {os.path.abspath(path) for path in sys.argv[1:]} or tracked
entries = {}
for preset in ("clang", "fuzz"):
    for entry in json.load(open(f"build/{preset}/compile_commands.json")):
        path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
        if path in tracked and path in wanted:
            entries.setdefault(path, entry)
missing = wanted - tracked
if missing:
    sys.exit("tidy: not a tracked source: " + " ".join(sorted(missing)))
unbuilt = wanted - set(entries)
if unbuilt:
    print("tidy: compiled by neither preset, left out:", " ".join(sorted(unbuilt)))
json.dump(list(entries.values()), open("build/tidy/compile_commands.json", "w"), indent=1)
open("build/tidy/files", "w").write("".join(path + "\n" for path in sorted(entries)))
EOF

# The project's own headers, anchored here so that the headers generated
# under build/ are left out.
root=$(printf '%s' "$PWD" | sed 's/[][\\.^$*+?(){}|]/\\&/g')
export TIDY_HEADERS="^$root/(base|archive|files|frame|unbaler|balesmith|testing|fuzz|bench)/"

count=$(wc -l <build/tidy/files)
echo "tidy: $count files on $(nproc) cores"
# Each file's findings are printed together, and only when there are some.
if ! xargs -a build/tidy/files -d '\n' -P "$(nproc)" -n 1 sh -c '
    if ! out=$(clang-tidy -p build/tidy --quiet --header-filter="$TIDY_HEADERS" "$1" 2>&1); then
      printf "%s\n" "$out" | grep -v " warnings\? generated\.$"
      exit 1
    fi' tidy; then
  echo "tidy: findings above" >&2
  exit 1
fi
echo "tidy: $count files clean"
