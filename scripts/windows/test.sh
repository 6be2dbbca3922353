#!/usr/bin/env bash
# Builds the Windows programs and runs every Windows test under Wine, in one
# session: the unit tests, then (as CTest runs them) the dialogs and boxes,
# the console, the installer and zip, and the file faults.
#
#   bash scripts/windows/test.sh [CACHE_DIR]
#
# CACHE_DIR keeps the Wine prefix between runs (made once, about 20 s);
# default $BALE_WINE_CACHE, else ~/.cache/baletools/wine. The disk-full test
# mounts a tmpfs and the installer test an overlay: both need root; without
# it the first is skipped and the second makes a prefix of its own.
set -euo pipefail

cd "$(dirname "$0")/../.."
cache=${1:-${BALE_WINE_CACHE:-$HOME/.cache/baletools/wine}}

bash scripts/install-deps.sh
bash scripts/build.sh windows
bash scripts/windows/wine-session.sh "$cache" ctest --preset windows -j "$(nproc)"
