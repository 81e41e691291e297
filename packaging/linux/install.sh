#!/bin/sh
# Installs Ardyx TARV for the current user, where Linux hosts look:
#   Ardyx TARV.vst3  into ~/.vst3
#   Ardyx TARV.lv2   into ~/.lv2
#   the presets      into ~/.vst3/presets/Ardyx/Ardyx TARV
#   ardyx-tarv and tarv-render into ~/.local/bin
# An older copy of the bundles is replaced. uninstall.sh removes it all.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bin=$HOME/.local/bin
presets="$HOME/.vst3/presets/Ardyx/Ardyx TARV"

copy_bundle() { # BUNDLE DESTINATION
    mkdir -p "$2"
    rm -rf "$2/$1"
    cp -R "$here/$1" "$2/"
    echo "Installed $2/$1"
}
copy_bundle "Ardyx TARV.vst3" "$HOME/.vst3"
copy_bundle "Ardyx TARV.lv2" "$HOME/.lv2"

if [ -d "$here/presets" ]; then
    mkdir -p "$presets"
    cp "$here"/presets/*.vstpreset "$presets/"
    echo "Installed the factory presets into $presets"
fi

mkdir -p "$bin"
for tool in ardyx-tarv tarv-render; do
    cp "$here/bin/$tool" "$bin/$tool"
    chmod 755 "$bin/$tool"
    echo "Installed $bin/$tool"
done
case ":$PATH:" in
    *":$bin:"*) ;;
    *) echo "Note: $bin is not on your PATH; add it to run ardyx-tarv and tarv-render by name." ;;
esac
echo "Let your host rescan its plug-ins: TARV is listed as \"Ardyx TARV\" by Ardyx."
