#!/usr/bin/env bash
# The factory presets in Debian's Ardour 7, installed as a user installs
# them: the LV2 bundle (which carries its presets) in ~/.lv2, the VST3
# bundle in ~/.vst3 and its .vstpreset files in ~/.vst3/presets/Ardyx/Ardyx
# TARV. presets.lua lists what Ardour offers for each format:
# - LV2: every preset in the bundle, by its label, and the framework's
#   "Default"; one preset loaded through Ardour gives the plug-in the
#   preset's values, as the state Ardour saves with the session shows;
# - VST3: every .vstpreset file, by its name, as a shared preset. Loading one
#   is left out: Ardour 7.3's headless interpreter does not return from
#   loading a VST3 preset file.
#
# Usage: run-ardour-presets.sh VST3_BUNDLE LV2_BUNDLE PRESETS_FOLDER STATE_VALUES_TOOL
set -uo pipefail
vst3_bundle=$1 lv2_bundle=$2 presets=$3 state_values=$4
here=$(cd "$(dirname "$0")" && pwd)
loaded_label="Dub Throw" loaded_file=dub-throw.ttl

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME/.vst3/presets/Ardyx/Ardyx TARV" "$HOME/.lv2" "$HOME/.config/ardour7"
ln -s "$vst3_bundle" "$HOME/.vst3/"
ln -s "$lv2_bundle" "$HOME/.lv2/"
cp "$presets"/vst3/*.vstpreset "$HOME/.vst3/presets/Ardyx/Ardyx TARV/"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f "$HOME/.vst3/$(basename "$vst3_bundle")" \
    > "$work/scan.log" 2>&1
grep -q "Found Plugin: Ardyx TARV" "$work/scan.log" || { cat "$work/scan.log" >&2; fail "Ardour's VST3 scanner did not find the plug-in"; }

# run_ardour FORMAT PRESET: one Ardour process; Ardour 7.3 may crash on the
# way out, so a run counts when it printed what it was asked for, and one
# that did not is run again, up to three times.
run_ardour() {
    local format=$1 preset=$2 attempt
    for attempt in 1 2 3; do
        rm -rf "$work/$format-session"
        TARV_FORMAT=$format TARV_SESSION_DIR="$work/$format-session" TARV_PRESET=$preset \
            timeout 300 ardour7-lua "$here/presets.lua" > "$work/$format.log" 2>&1
        if grep -q '^preset ' "$work/$format.log" && { [[ -z $preset ]] || grep -Fqx saved "$work/$format.log"; }; then
            return 0
        fi
        echo "Ardour ($format) ended before it had finished; attempt $attempt of 3"
    done
    cat "$work/$format.log" >&2
    fail "$format: Ardour did not list the presets (and load one) in three attempts"
}

listed() { # the labels Ardour listed, sorted
    sed -n 's/^preset \(.*\) | .*$/\1/p' "$work/$1.log" | sort
}

echo "== LV2"
run_ardour LV2 "$loaded_label"
expected=$( { echo Default; sed -n 's/^\trdfs:label "\(.*\)" ;$/\1/p' "$presets"/lv2/*.ttl; } | sort)
[[ "$(listed LV2)" == "$expected" ]] || fail "LV2: Ardour lists $(listed LV2 | tr '\n' ',') instead of $(tr '\n' ',' <<< "$expected")"
echo "Ardour lists the $(grep -c . <<< "$expected") LV2 presets"

ids=(capture start end sweep mix crush output host tempo cutoff drive chorus phaser delay room manualMode tighten decay
     filterMode resonance roomTime roomTone)
state=$(grep -l "urn:ardyx:tarv" "$work/LV2-session"/plugins/*/state*/state.ttl | sort -V | tail -1)
[[ -n "$state" ]] || fail "LV2: the saved session holds no state of the plug-in"
got=$("$state_values" "$state" "${ids[@]}") || fail "LV2: cannot read the saved state"
want=$("$state_values" "$presets/lv2/$loaded_file" "${ids[@]}") || fail "LV2: cannot read $loaded_file"
[[ "$got" == "$want" ]] || fail "LV2: after loading \"$loaded_label\" the plug-in holds $(echo $got), not $(echo $want)"
echo "\"$loaded_label\" loaded through Ardour sets the preset's values"

echo "== VST3"
run_ardour VST3 ""
expected=$(cd "$presets/vst3" && ls -- *.vstpreset | sed 's/\.vstpreset$//' | sort)
[[ "$(listed VST3)" == "$expected" ]] || fail "VST3: Ardour lists $(listed VST3 | tr '\n' ',') instead of $(tr '\n' ',' <<< "$expected")"
grep -q '^preset .* | VST3-S:ABCDEF019182FAEB4172647841727476:' "$work/VST3.log" || fail "VST3: the presets are not listed as shared presets of the plug-in"
echo "Ardour lists the $(grep -c . <<< "$expected") VST3 presets as shared presets"
echo "PASS"
