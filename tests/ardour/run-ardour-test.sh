#!/usr/bin/env bash
# The session round trip in Debian's Ardour 7 for the VST3 and the LV2
# bundle, each in a session of its own: round-trip.lua creates the session,
# sets five parameters, saves and exports four seconds; a second Ardour
# process reopens it, saves a snapshot and exports again. Then:
# - the parameters come back: the VST3 controller's values after reopening,
#   and the values in the state the LV2 plug-in handed Ardour for the
#   snapshot, equal what was set;
# - the two exports are equal within tolerance, and not silent.
#
# Tolerance: 1e-5 of full scale per sample. While no loop plays the output
# is the input times the output gain, and the test source peaks at 0.5. In
# the first export the gain has glided from its default (0 dB) to -6 dB
# with a one-pole of 5 ms (a = 1 - exp(-1 / 240) at 48 kHz); in float such
# a glide stalls once (target - g) * a is under half an ulp of g, up to
# 1 / (2a) = 120 ulps short of its target: at g = 0.5 an ulp is 2^-24, so
# 7.2e-6 of gain, times 0.5 of input, 3.6e-6 (measured: 4e-6 as sox rounds
# it for LV2; 0 for VST3, where Ardour prepares the plug-in afresh for the
# export). The second export starts at the restored value exactly. 1e-5
# leaves a margin over that, and is 94 dB below the source's peak.
#
# Ardour 7.3 may crash during or after an export (here in about one run of
# three), so its exit status is not used: each step is judged by what the
# script printed and wrote, and a run that crashed before finishing is
# repeated.
#
# Usage: run-ardour-test.sh VST3_BUNDLE LV2_BUNDLE STATE_VALUES_TOOL
set -uo pipefail
vst3_bundle=$1 lv2_bundle=$2 state_values=$3
here=$(cd "$(dirname "$0")" && pwd)
tolerance=0.00001

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME/.vst3" "$HOME/.lv2" "$HOME/.config/ardour7/scripts" "$HOME/.config/ardour7/export"
ln -s "$vst3_bundle" "$HOME/.vst3/"
ln -s "$lv2_bundle" "$HOME/.lv2/"
cp "$here/tarv_test_source.lua" "$HOME/.config/ardour7/scripts/"
cp "$here/tarv-float.preset" "$HOME/.config/ardour7/export/"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Ardour finds VST3 plug-ins in its scan cache; its scanner fills it.
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f "$HOME/.vst3/$(basename "$vst3_bundle")" \
    > "$work/scan.log" 2>&1
grep -q "Found Plugin: Ardyx TARV" "$work/scan.log" || { cat "$work/scan.log" >&2; fail "Ardour's VST3 scanner did not find the plug-in"; }

ids=(output tempo room decay filterMode)
expected_values() { # the plain values round-trip.lua sets, as the plug-in keeps them
    printf 'value %s %s\n' decay 35 filterMode 2 output -6 room 0.25 tempo 165
}

# run_ardour FORMAT MODE: one Ardour process, its output in $work/FORMAT-MODE.log.
# A run counts when Ardour printed every step and wrote the whole export;
# one that crashed before that is run again, up to three times in all.
run_ardour() {
    local format=$1 mode=$2 attempt
    for attempt in 1 2 3; do
        rm -rf "$work/$format-export-$mode"
        mkdir -p "$work/$format-export-$mode"
        TARV_FORMAT=$format TARV_MODE=$mode TARV_SESSION_DIR="$work/$format-session" TARV_EXPORT_DIR="$work/$format-export-$mode" \
            timeout 300 ardour7-lua "$here/round-trip.lua" > "$work/$format-$mode.log" 2>&1
        local status=$?
        exported=$(find "$work/$format-export-$mode" -name '*.wav' | head -1)
        if finished "$work/$format-$mode.log" && [[ -n "$exported" ]] && [[ $(soxi -s "$exported" 2>/dev/null) == 192000 ]]; then
            return 0
        fi
        echo "Ardour ($format, $mode) ended with status $status before it had finished; attempt $attempt of 3"
        if [[ $mode == create ]]; then rm -rf "$work/$format-session"; fi
    done
    cat "$work/$format-$mode.log" >&2
    fail "$format $mode: Ardour did not finish (printed every step and wrote a 4 s export) in three attempts"
}

finished() {
    local line
    for line in "plugin Ardyx TARV" "saved" "export ok"; do
        grep -Fqx "$line" "$1" || return 1
    done
}

peak_difference() { # the largest |a - b| of two exports of one length
    [[ $(soxi -s "$1" 2>/dev/null) == $(soxi -s "$2" 2>/dev/null) ]] || { echo "lengths differ"; return; }
    sox -m -v 1 "$1" -v -1 "$2" -n stat 2>&1 | awk '/^Maximum amplitude/ { max = $3 } /^Minimum amplitude/ { min = -$3 }
        END { print (max > min ? max : min) }'
}

for format in VST3 LV2; do
    echo "== $format"
    run_ardour "$format" create
    first=$exported
    run_ardour "$format" reopen
    second=$exported

    if [[ $format == VST3 ]]; then
        # The controller's normalised values after reopening, in plain units.
        got=$(grep '^value ' "$work/$format-reopen.log" | awk '
            $2 == "output" { $3 = -24 + 30 * $3 } $2 == "tempo" { $3 = 30 + 270 * $3 } $2 == "decay" { $3 = 100 * $3 }
            $2 == "filterMode" { $3 = 2 * $3 } { printf "value %s %.6g\n", $2, $3 }' | sort)
    else
        # The state the plug-in handed Ardour for the snapshot after reopening.
        state=$(grep -l "urn:ardyx:tarv" "$work/$format-session"/plugins/*/state*/state.ttl | sort -V | tail -1)
        got=$("$state_values" "$state" "${ids[@]}" | sort)
    fi
    [[ "$got" == "$(expected_values | sort)" ]] || fail "$format: the parameters did not come back: $(echo $got) instead of $(expected_values | sort | tr '\n' ' ')"
    echo "parameters came back: $(echo $got)"

    rms=$(sox "$first" -n stat 2>&1 | awk '/^RMS +amplitude/ { print $3 }')
    awk -v r="$rms" 'BEGIN { exit !(r > 0.01) }' || fail "$format: the first export is silent (RMS $rms)"
    difference=$(peak_difference "$first" "$second")
    awk -v d="$difference" -v t="$tolerance" 'BEGIN { exit !(d != "" && d + 0 <= t) }' \
        || fail "$format: the exports differ by $difference, more than $tolerance"
    echo "exports equal within $tolerance: largest difference $difference (RMS $rms)"
done
echo "PASS"
