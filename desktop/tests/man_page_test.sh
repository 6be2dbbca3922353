#!/usr/bin/env bash
# man_page_test.sh PROGRAM PAGE: the generated man page renders cleanly, is
# built from this binary (same version line), names every option its --help
# lists with the value it takes, and has the sections the include file adds.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

program=$1
page=$2
[ -f "$page" ] || fail "no man page at $page"

warnings=$(groff -man -ww -z "$page" 2>&1)
[ -z "$warnings" ] || fail "groff warns about $page: $warnings"
text=$(groff -man -Tutf8 -P-cbou -rLL=200n "$page" 2>/dev/null)

version=$("$program" --version)
grep -qF "$version" <<<"$text" || fail "$page is not built from '$version'"

help=$("$program" --help)
options=$(grep -oE '(^|[][ ,|])--?[A-Za-z][-A-Za-z0-9]*' <<<"$help" | sed 's/^[^-]*//' | sort -u)
[ -n "$options" ] || fail "found no option in $program --help"
for option in $options; do
  grep -qE -- "(^|[^-A-Za-z0-9])$option([^-A-Za-z0-9]|\$)" <<<"$text" \
    || fail "$option from --help is not in $page"
done
# Each value an option takes, as --help names it ("--directory=DIR").
for value in $(grep -oE -- '--[A-Za-z][-A-Za-z0-9]*=[A-Z]+' <<<"$help" | sort -u); do
  grep -qF -- "$value" <<<"$text" || fail "$value from --help is not in $page"
done

for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" ENVIRONMENT FILES EXAMPLES "SEE ALSO"; do
  grep -qx "$section" <<<"$text" || fail "$page has no $section section"
done
echo "$page: $(wc -w <<<"$options") options, all present"
