#!/usr/bin/env bash
# The Windows installer, run as a studio admin runs it, under Wine in a new
# prefix: /S puts the bundle, the presets and the guide where hosts and
# users look and registers the uninstaller; Steinberg's validator passes the
# installed bundle; the uninstaller removes every file the installer put
# down and nothing else.
#
# Usage: test-installer.sh DIST_FOLDER [PREFIX_FOLDER]
#   PREFIX_FOLDER  where the new Wine prefix goes (default: build/package-tests)
. "$(dirname "$0")/common.sh"
installer=$dist/ArdyxTARV-$version-windows-x64-setup.exe
zipfile=$dist/ArdyxTARV-$version-windows-x64.zip
validator=$top/../shared/tools/vst3-validator/windows-x86_64/validator.exe
prefix_root=${2:-$top/build/package-tests}

export WINEPREFIX=$prefix_root/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
work=$(mktemp -d)
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
wineboot --init > /dev/null 2>&1
wineserver -w

drive_c=$WINEPREFIX/drive_c
program_files="$drive_c/Program Files"
common="$program_files/Common Files"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Ardyx TARV'
# Everything below Program Files (both views) and ProgramData.
snapshot() {
    (cd "$drive_c" && find "Program Files" "Program Files (x86)" ProgramData 2>/dev/null | LC_ALL=C sort)
}

echo "== the installer's version record"
# VS_VERSIONINFO strings are UTF-16: each key is followed by its value.
strings -el "$installer" > "$work/strings"
for pair in "ProductName:Ardyx TARV" "CompanyName:Ardyx" "ProductVersion:$version" "FileVersion:$version"; do
    grep -A1 -Fx "${pair%%:*}" "$work/strings" | tail -n 1 | grep -Fxq "${pair#*:}" ||
        fail "the installer's version record has no ${pair%%:*} \"${pair#*:}\""
done
echo "ok: the installer names the product, the company and version $version"

bundle="$common/VST3/Ardyx TARV.vst3"
unzip -q "$zipfile" -d "$work/zip"

# install_and_remove NAME [--validate]: /S, the checks of what it installed
# and registered, the uninstaller, and the prefix's files against before.
install_and_remove() {
    local name=$1 preset file
    echo "== /S, $name"
    snapshot > "$work/$name.before"
    wine "$installer" /S
    wineserver -w
    [[ -f "$bundle/Contents/x86_64-win/Ardyx TARV.vst3" ]] ||
        fail "/S put no bundle into C:\\Program Files\\Common Files\\VST3"
    # The installed bundle is the zip's, byte for byte.
    diff -r "$work/zip/ArdyxTARV-$version-windows-x64/Ardyx TARV.vst3" "$bundle" ||
        fail "the installed bundle differs from the zip's"
    for preset in "${presets[@]}"; do
        [[ -f "$common/VST3 Presets/Ardyx/Ardyx TARV/$preset" ]] || fail "/S installed no preset $preset"
    done
    for file in manual.md LICENSE.txt Uninstall.exe; do
        [[ -f "$program_files/Ardyx/TARV/$file" ]] || fail "/S put no $file into C:\\Program Files\\Ardyx\\TARV"
    done
    echo "ok: /S installs the bundle, the presets, the guide, the licence and the uninstaller"
    wine reg query "$uninstall_key" /v DisplayVersion 2>/dev/null | tr -d '\r' |
        grep -q "REG_SZ[[:space:]]*$version$" || fail "Apps & Features has no entry for Ardyx TARV $version"
    wine reg query "$uninstall_key" /v UninstallString 2>/dev/null | tr -d '\r' |
        grep -Fq '"C:\Program Files\Ardyx\TARV\Uninstall.exe"' || fail "the uninstall entry does not name the uninstaller"
    echo "ok: the uninstaller is registered in Apps & Features"

    if [[ "${2:-}" == --validate ]]; then
        if [[ -f "$validator" ]]; then
            wine "$validator" -e 'C:\Program Files\Common Files\VST3\Ardyx TARV.vst3' > "$work/validator.log" 2>&1 || true
            tail -n 3 "$work/validator.log"
            grep -Eq "Result: [0-9]+ tests passed, 0 tests failed" "$work/validator.log" ||
                fail "Steinberg's validator fails the installed bundle"
            echo "ok: Steinberg's validator (its extensive run) passes the installed bundle"
        else
            echo "(no validator at $validator: left out)"
        fi
    fi

    wine 'C:\Program Files\Ardyx\TARV\Uninstall.exe' /S
    # The uninstaller runs from a copy of itself in the temporary folder.
    wineserver -w
    snapshot > "$work/$name.after"
    same_lists "$work/$name.before" "$work/$name.after" ||
        fail "$name: the uninstaller left files of the installer or removed others"
    wine reg query "$uninstall_key" > /dev/null 2>&1 && fail "$name: the uninstall entry is still registered"
    echo "ok: the uninstaller removes every file it installed and its entry, $name"
}

install_and_remove "a new prefix" --validate
# Another maker's plug-in and presets, which the uninstaller must leave alone.
mkdir -p "$common/VST3/Other.vst3/Contents" "$common/VST3 Presets/Ardyx/Other"
touch "$common/VST3/Other.vst3/Contents/module" "$common/VST3 Presets/Ardyx/Other/a.vstpreset"
install_and_remove "beside another maker's plug-in"
