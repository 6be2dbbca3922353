#!/usr/bin/env bash
# Makes the locales that Windows tests run Wine under, each of which gives
# Wine's programs one ANSI code page (ja_JP 932, zh_CN 936, ko_KR 949,
# zh_TW 950, en_US 1252), into a folder of the build tree:
# LOCPATH=DIR LC_ALL=ja_JP.UTF-8 then selects one, and the system's own
# locales stay as they are. File names stay UTF-8 on the Linux side
# whatever the code page.
#
#   make-locales.sh DIR LOCALE...
#
# A locale already made in DIR is kept.
set -euo pipefail

if [[ $# -lt 2 ]]; then
  echo "usage: $0 DIR LOCALE..." >&2
  exit 2
fi
dir=$1
shift
mkdir -p "$dir"
for locale in "$@"; do
  [[ -s $dir/$locale.UTF-8/LC_CTYPE ]] && continue
  # Into a scratch name first: a locale cut short must not pass for made.
  rm -rf "$dir/.$locale.UTF-8"
  localedef -i "$locale" -f UTF-8 "$dir/.$locale.UTF-8"
  rm -rf "$dir/$locale.UTF-8"
  mv "$dir/.$locale.UTF-8" "$dir/$locale.UTF-8"
done
