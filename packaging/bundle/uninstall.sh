#!/bin/sh
# Takes away what install.sh put into your own folders: each file it wrote
# that still holds what it wrote (a file changed or put there since stays),
# the folders it made once empty, and the type and entries from the MIME
# and desktop databases, which are made again from what else is there.
set -eu

data=${XDG_DATA_HOME:-$HOME/.local/share}
case $HOME$data in
  *'
'*)
    echo "uninstall.sh: HOME or XDG_DATA_HOME holds a line break; nothing was removed" >&2
    exit 1
    ;;
esac
record=$data/baletools/installed
if [ ! -f "$record" ]; then
  echo "uninstall.sh: baletools is not installed in $data" >&2
  exit 1
fi
# install.sh writes "folder PATH" and "file SHA256 PATH" lines; any other
# record is not taken.
if grep -Evq '^(folder /.*|file [0-9a-f]{64} /.*)$' "$record"; then
  echo "uninstall.sh: $record is not a record of this install.sh; nothing was removed" >&2
  exit 1
fi
made_folder() { grep -Fxq "folder $1" "$record"; }

grep '^file ' "$record" | while IFS= read -r line; do
  file=${line#file * }
  sum=${line#file }
  sum=${sum%% *}
  if [ -f "$file" ] && [ ! -L "$file" ] \
    && [ "$(sha256sum <"$file" | cut -d ' ' -f 1)" = "$sum" ]; then
    rm -f "$file"
  elif [ -e "$file" ] || [ -L "$file" ]; then
    echo "kept, as it changed since it was installed: $file"
  fi
done

# The databases: made again without what was ours wherever they stay; in a
# folder install.sh made that holds nothing else, their own files go too.
mime=$data/mime
if [ -d "$mime/packages" ] && command -v update-mime-database >/dev/null; then
  update-mime-database "$mime"
fi
if made_folder "$mime" && [ -z "$(ls -A "$mime/packages" 2>/dev/null)" ]; then
  for file in XMLnamespaces aliases generic-icons globs globs2 icons magic mime.cache \
    subclasses treemagic types version; do
    rm -f "$mime/$file"
  done
  for folder in "$mime"/*; do
    [ ! -d "$folder" ] || [ -L "$folder" ] || rmdir "$folder" 2>/dev/null || true
  done
fi
applications=$data/applications
if [ -d "$applications" ] && command -v update-desktop-database >/dev/null; then
  update-desktop-database "$applications"
fi
if made_folder "$applications" && ! ls "$applications"/*.desktop >/dev/null 2>&1; then
  rm -f "$applications/mimeinfo.cache"
fi

# Deepest first; a folder someone else put a file in stays.
folders=$(sed -n 's/^folder //p' "$record" | LC_ALL=C sort -r)
rm -f "$record"
printf '%s\n' "$folders" | while IFS= read -r folder; do
  [ ! -d "$folder" ] || [ -L "$folder" ] || rmdir "$folder" 2>/dev/null || true
done
echo "baletools is uninstalled"
