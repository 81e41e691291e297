#!/bin/sh
# Removes what install.sh put into your home folder, and the folders it made
# for it when they are left empty.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
presets="$HOME/.vst3/presets/Ardyx/Ardyx TARV"

rm -rf "$HOME/.vst3/Ardyx TARV.vst3" "$HOME/.lv2/Ardyx TARV.lv2"
if [ -d "$here/presets" ] && [ -d "$presets" ]; then
    for preset in "$here"/presets/*.vstpreset; do
        rm -f "$presets/$(basename "$preset")"
    done
fi
rm -f "$HOME/.local/bin/ardyx-tarv" "$HOME/.local/bin/tarv-render"

# remove_if_empty DIR...: each folder, in the order given, when nothing is in it.
remove_if_empty() {
    for dir in "$@"; do
        if [ -d "$dir" ] && [ -z "$(ls -A "$dir")" ]; then
            rmdir "$dir"
        fi
    done
}
remove_if_empty "$presets" "$HOME/.vst3/presets/Ardyx" "$HOME/.vst3/presets" "$HOME/.vst3" "$HOME/.lv2" \
    "$HOME/.local/bin" "$HOME/.local"
echo "Ardyx TARV is removed."
