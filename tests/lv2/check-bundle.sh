#!/usr/bin/env bash
# The built LV2 bundle as the LV2 tools see it: lv2ls lists its URI, lv2info
# describes it, and sord_validate, given Debian's lv2-dev schema
# files, finds nothing in its Turtle beyond the known findings that are the
# framework generator's (listed with their reasons in the findings file).
#
# Usage: check-bundle.sh BUNDLE URI FINDINGS
set -euo pipefail
bundle=$1 uri=$2 known=$3

# Only this bundle: neither the user's nor the system's plug-ins. Beside it
# LV2's own core.lv2, where the plug-in classes and their labels live, as
# on every system with LV2.
core=$(dirname "$(dpkg -L lv2-dev | grep -m1 '/core\.lv2/lv2core\.ttl$')")
path=$(mktemp -d)
trap 'rm -rf "$path"' EXIT
ln -s "$(cd "$bundle" && pwd)" "$path/"
ln -s "$core" "$path/core.lv2"
export LV2_PATH=$path

if ! lv2ls | grep -Fxq "$uri"; then
    echo "lv2ls does not list $uri; it lists:" >&2
    lv2ls >&2
    exit 1
fi

info=$(lv2info "$uri")
for expected in "$uri" "Name:              Ardyx TARV" "Class:             Delay Plugin" "Author:            Ardyx" \
    "audio_in_1" "audio_out_2"; do
    if ! grep -Fq "$expected" <<< "$info"; then
        echo "lv2info $uri does not show \"$expected\":" >&2
        echo "$info" >&2
        exit 1
    fi
done

# The description, the licence and the class, as lilv reads them for a host.
lilv_description=$path/description.ttl
lv2info -p "$lilv_description" "$uri" > /dev/null
for expected in 'doap:description """A stereo live-capture effect for performing:' 'It adds no latency."""' \
    'doap:license <http://opensource.org/licenses/GPL-3.0>' 'lv2:DelayPlugin'; do
    if ! grep -Fq "$expected" "$lilv_description"; then
        echo "lilv's description of $uri lacks \"$expected\":" >&2
        cat "$lilv_description" >&2
        exit 1
    fi
done

# Every preset file that the bundle carries is listed, by its label, besides
# the framework's "Default".
for preset in "$bundle"/presets/*.ttl; do
    label=$(sed -n 's/^\trdfs:label "\(.*\)" ;$/\1/p' "$preset")
    presets=$(awk '/^\tPresets:/ { listing = 1; next } listing && /^\t [ \t]/ { sub(/^[ \t]+/, ""); print; next } { listing = 0 }' <<< "$info")
    for expected in "Default" "$label"; do
        if [[ -z "$label" ]] || ! grep -Fxq "$expected" <<< "$presets"; then
            echo "lv2info $uri does not list the preset \"$expected\" of $preset; it lists:" >&2
            echo "$presets" >&2
            exit 1
        fi
    done
done

mapfile -t schemas < <(dpkg -L lv2-dev | grep '\.ttl$')
if [[ ${#schemas[@]} -eq 0 ]]; then
    echo "no schema files from lv2-dev (scripts/install-deps.sh --tests installs it)" >&2
    exit 1
fi

# One line per finding, "message | predicate | object": the subject is left
# out, since it names a parameter or an anonymous node, and so is a preset's
# state string, which differs from preset to preset.
# sord_validate's exit status counts the findings, so it is not checked.
findings=$({ sord_validate "${schemas[@]}" "$bundle"/*.ttl "$bundle"/presets/*.ttl 2>&1 || true; } | awk -v stateKey="$uri:StateString" '
    function flush() {
        if (fields[2] == stateKey) fields[3] = "(state string)"
        if (message != "") print message " | " fields[2] " | " fields[3]; message = ""
    }
    /^(error|warning): / { flush(); message = $0; count = 0; next }
    /^Found / { flush(); next }
    message != "" && NF > 0 { sub(/^[ \t]+/, ""); if ($0 ~ /^b[0-9]+$/) $0 = "(anonymous node)"; fields[++count] = $0 }
    END { flush() }' | sort -u)

unknown=$(grep -vxF -f <(grep -v '^#' "$known" | grep -v '^$') <<< "$findings" || true)
if [[ -n "$unknown" ]]; then
    echo "sord_validate finds what is not a known framework finding:" >&2
    echo "$unknown" >&2
    exit 1
fi
echo "lv2ls and lv2info know $uri; sord_validate finds only the framework's $(grep -c . <<< "$findings") kinds of finding"
