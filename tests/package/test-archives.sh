#!/usr/bin/env bash
# The portable archives and the checksums, as a user meets them: the zip and
# the tarball hold exactly the listed files, install.sh and then
# uninstall.sh leave a home folder as it was, and SHA256SUMS checks.
#
# Usage: test-archives.sh DIST_FOLDER
. "$(dirname "$0")/common.sh"
here=$top/tests/package
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

tarball=$dist/ardyx-tarv-$version-linux-x86_64.tar.gz
zipfile=$dist/ArdyxTARV-$version-windows-x64.zip

echo "== SHA256SUMS"
check "SHA256SUMS names the four artefacts" \
    same_lists <(printf '%s\n' "ArdyxTARV-$version-windows-x64-setup.exe" "ArdyxTARV-$version-windows-x64.zip" \
        "ardyx-tarv-$version-linux-x86_64.tar.gz" "ardyx-tarv_$version-1_amd64.deb" | LC_ALL=C sort) \
        <(awk '{ print $2 }' "$dist/SHA256SUMS" | LC_ALL=C sort)
check "sha256sum -c SHA256SUMS passes" bash -c 'cd "$1" && sha256sum --quiet -c SHA256SUMS' _ "$dist"

echo "== the zip"
expected_files "$here/zip-files.txt" > "$work/zip.expected"
unzip -Z1 "$zipfile" | LC_ALL=C sort > "$work/zip.actual"
check "the zip holds exactly the listed files" same_lists "$work/zip.expected" "$work/zip.actual"
readme_top=$(unzip -p "$zipfile" "ArdyxTARV-$version-windows-x64/README.txt" | head -n 1)
[[ "$readme_top" == "Ardyx TARV $version for Windows x64"$'\r' ]] ||
    fail "the zip's README does not start with its title and the version in Windows line ends"

echo "== the tarball"
expected_files "$here/tar-files.txt" > "$work/tar.expected"
tar -tzf "$tarball" | grep -v '/$' | LC_ALL=C sort > "$work/tar.actual"
check "the tarball holds exactly the listed files" same_lists "$work/tar.expected" "$work/tar.actual"
check "every member of the tarball belongs to root (0/0)" \
    bash -c '! tar --numeric-owner -tvzf "$1" | awk "\$2 != \"0/0\"" | grep .' _ "$tarball"

echo "== install.sh and uninstall.sh"
tar -xzf "$tarball" -C "$work"
unpacked=$work/ardyx-tarv-$version-linux-x86_64
check "the README names the oldest glibc and the linked libraries" \
    grep -Eq '^The oldest C library they run on: glibc 2\.[0-9]+\.$' "$unpacked/README.txt"
grep -Eq '^    libc\.so\.6$' "$unpacked/README.txt" || fail "the README lists no linked libraries"

# The binaries name no folder of the machine that built them: not the
# checkout, its build folders or the framework's checkout.
unzip -q "$zipfile" -d "$work/zip"
for binary in "$unpacked/Ardyx TARV.vst3/Contents/x86_64-linux/Ardyx TARV.so" "$unpacked/Ardyx TARV.lv2/libArdyx TARV.so" \
    "$unpacked/bin/ardyx-tarv" "$unpacked/bin/tarv-render" \
    "$work/zip/ArdyxTARV-$version-windows-x64/Ardyx TARV.vst3/Contents/x86_64-win/Ardyx TARV.vst3"; do
    if strings -a "$binary" | grep -E -e "$top" -e "/juce-7\.0\.12/" -e "/build/package/" -e "CMakeFiles" | head -n 3 | grep .; then
        fail "$(basename "$binary") holds build paths"
    fi
done
echo "ok: no binary holds a build path"

# snapshot HOME: every path below it with its type and mode.
snapshot() { (cd "$1" && find . -printf '%p %y %m\n' | LC_ALL=C sort); }

# round_trip NAME: installs into the prepared home "$work/NAME", checks what
# landed where hosts look, uninstalls, and compares the home with before.
round_trip() {
    local home=$work/$1
    snapshot "$home" > "$work/$1.before"
    HOME=$home PATH=/usr/bin:/bin sh "$unpacked/install.sh" > "$work/$1.log"
    local vst3="$home/.vst3/Ardyx TARV.vst3/Contents/x86_64-linux/Ardyx TARV.so"
    [[ -f "$vst3" ]] || fail "$1: install.sh put no VST3 module at $vst3"
    [[ -f "$home/.lv2/Ardyx TARV.lv2/manifest.ttl" ]] || fail "$1: install.sh put no LV2 bundle into ~/.lv2"
    local preset
    for preset in "${presets[@]}"; do
        [[ -f "$home/.vst3/presets/Ardyx/Ardyx TARV/$preset" ]] || fail "$1: the preset $preset is not installed"
    done
    "$home/.local/bin/tarv-render" --help > /dev/null || fail "$1: the installed tarv-render does not run"
    [[ -x "$home/.local/bin/ardyx-tarv" ]] || fail "$1: ardyx-tarv is not in ~/.local/bin"
    HOME=$home LV2_PATH="$home/.lv2" lv2ls | grep -Fxq "urn:ardyx:tarv" ||
        fail "$1: lv2ls does not find urn:ardyx:tarv in ~/.lv2"
    HOME=$home sh "$unpacked/install.sh" > /dev/null || fail "$1: install.sh fails over an installed copy"
    HOME=$home sh "$unpacked/uninstall.sh" > /dev/null
    snapshot "$home" > "$work/$1.after"
    same_lists "$work/$1.before" "$work/$1.after" || fail "$1: uninstall.sh left the home folder changed"
    echo "ok: install.sh and uninstall.sh, $1"
}
mkdir -p "$work/empty-home"
round_trip empty-home
# A home that already has plug-ins, presets of another maker and tools.
mkdir -p "$work/used-home/.vst3/Other.vst3/Contents" "$work/used-home/.lv2/other.lv2" \
    "$work/used-home/.vst3/presets/Other/Thing" "$work/used-home/.local/bin" "$work/used-home/.local/share"
echo "@prefix lv2: <http://lv2plug.in/ns/lv2core#> ." > "$work/used-home/.lv2/other.lv2/manifest.ttl"
touch "$work/used-home/.vst3/Other.vst3/Contents/module" \
    "$work/used-home/.vst3/presets/Other/Thing/a.vstpreset" "$work/used-home/.local/bin/tool"
round_trip used-home
