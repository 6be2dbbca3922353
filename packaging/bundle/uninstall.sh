#!/bin/sh
# Takes away what install.sh put into your own folders, the MIME and
# desktop databases made from it, and the folders it made once empty.
set -eu

data=${XDG_DATA_HOME:-$HOME/.local/share}
record=$data/baletools/installed
if [ ! -f "$record" ]; then
  echo "uninstall.sh: baletools is not installed in $data" >&2
  exit 1
fi

grep -v '/$' "$record" | while IFS= read -r file; do
  rm -f "$file"
done

# The databases: made again from what others installed, or, made from ours
# alone in a folder install.sh made, taken away.
if [ -n "$(ls -A "$data/mime/packages" 2>/dev/null)" ]; then
  update-mime-database "$data/mime"
elif grep -qx "$data/mime/" "$record"; then
  rm -rf "$data/mime"
fi
if ls "$data/applications"/*.desktop >/dev/null 2>&1; then
  if command -v update-desktop-database >/dev/null; then
    update-desktop-database "$data/applications"
  fi
else
  rm -f "$data/applications/mimeinfo.cache"
fi

# Deepest first; a folder someone else put a file in stays.
folders=$(grep '/$' "$record" | sort -r)
rm -f "$record"
printf '%s\n' "$folders" | while IFS= read -r folder; do
  [ ! -d "$folder" ] || rmdir "$folder" 2>/dev/null || true
done
echo "baletools is uninstalled"
