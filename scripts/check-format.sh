#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what clang-format makes of it
# with the root's .clang-format, and prints where.
set -euo pipefail

cd "$(dirname "$0")/.."
count=$(git ls-files '*.cpp' '*.h' | wc -l)
if ! git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror; then
  echo "format: the places above differ from .clang-format; to fix:" >&2
  echo "  git ls-files '*.cpp' '*.h' | xargs clang-format -i" >&2
  exit 1
fi
echo "format: $count files in the committed style ($(clang-format --version | grep -o 'version [0-9.]*'))"
