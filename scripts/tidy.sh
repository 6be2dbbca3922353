#!/usr/bin/env bash
# Runs clang-tidy with the root's .clang-tidy over the project's own
# translation units, as the asan preset compiles them (clang, the fuzz
# targets included), one per core. Any finding fails the run. clang-tidy 22
# leaves out what it would match in system headers, which halves the run;
# CLANG_TIDY names another.
#   bash scripts/tidy.sh          every tracked .cpp file
#   bash scripts/tidy.sh FILE...  only those, named from the repository root
set -euo pipefail

cd "$(dirname "$0")/.."

# Configuring is enough: the only generated header is written then.
if [ ! -f build/asan/compile_commands.json ]; then
  cmake --preset asan >/dev/null
fi

# build_of FILE: the build folder whose compile_commands.json compiles FILE;
# nothing for a file it does not build (another host's).
build_of() {
  if grep -qF "\"file\": \"$PWD/$1\"" build/asan/compile_commands.json; then
    echo build/asan
  fi
}

if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files '*.cpp')
fi

# The work, one "BUILD FILE" a line.
mkdir -p build/tidy
work=build/tidy/files
: >"$work"
unbuilt=()
for file in "${files[@]}"; do
  file=$(realpath -m --relative-to=. "$file")
  if ! git ls-files --error-unmatch -- "$file" >/dev/null 2>&1; then
    echo "tidy: not a tracked source: $file" >&2
    exit 1
  fi
  build=$(build_of "$file")
  if [ -n "$build" ]; then
    echo "$build $file" >>"$work"
  else
    unbuilt+=("$file")
  fi
done
if [ ${#unbuilt[@]} -gt 0 ]; then
  echo "tidy: not compiled on this host, left out: ${unbuilt[*]}"
fi

# The project's own headers, anchored here so that the headers generated
# under build/ are left out.
root=$(printf '%s' "$PWD" | sed 's/[][\\.^$*+?(){}|]/\\&/g')
export CLANG_TIDY=${CLANG_TIDY:-clang-tidy-22}
export TIDY_HEADERS="^$root/(base|archive|files|frame|unbaler|balesmith|testing|fuzz|bench)/"

# tidy_file BUILD FILE: FILE's findings, printed together and only when
# there are some; fails when there are.
# Its newer clang calls __COUNTER__, in the benchmark library's macros, an
# extension that -Wpedantic reports; the build's own clang does not.
tidy_file() {
  local findings
  if ! findings=$("$CLANG_TIDY" -p "$1" --quiet --header-filter="$TIDY_HEADERS" \
    --extra-arg=-Wno-unknown-warning-option --extra-arg=-Wno-c2y-extensions "$2" 2>&1); then
    printf '%s\n' "$findings" | grep -v " warnings\? generated\.$"
    return 1
  fi
}
export -f tidy_file

count=$(wc -l <"$work")
echo "tidy: $count files on $(nproc) cores"
if ! xargs -a "$work" -n 2 -P "$(nproc)" bash -c 'tidy_file "$@"' tidy; then
  echo "tidy: findings above" >&2
  exit 1
fi
echo "tidy: $count files clean"
