#!/usr/bin/env bash
# The standalone app as a player starts it: on a JACK server with the dummy
# backend (no real-time privileges needed), in a virtual X display under
# xvfb-run, with a private home folder for its settings file.
#
# 1. A settings file that selects JACK: the app's ports appear, audio played
#    into it comes out bit for bit while no loop plays, and SIGTERM makes it
#    quit with status 0 and take its ports with it.
# 2. Settings whose saved plug-in state is damaged (its base64 or what that
#    decodes to): the same, on the plug-in's defaults; the other settings
#    are kept, a sound state is saved, and a copy of the old file is kept
#    aside.
# 3. Settings files the app must not trust: one that does not parse, one
#    nested too deep, one too large for a settings file, a FIFO, one the
#    app may not read, and a damaged one in a folder it may not write. The
#    app plays on defaults all the same; the first three are moved aside
#    whole and a new file is saved, the others are left as they are and
#    nothing is saved over them.
# 4. Connections: a first start connects the outputs to the system's
#    playback ports and the inputs to nothing, and says so; the choice to
#    connect the inputs connects them.
# 5. MIDI into the app's JACK MIDI port, from the probe: a sustain pedal
#    latches capture, a momentary binding captures while held (a quick tap
#    too), bindings the app cannot use are dropped, a learnt binding plays
#    after the app quit and started again, and the loop starts at the
#    output within two periods of the message.
# 6. A JACK server that stops: the app says so, and reconnects within 5 s
#    when a server of the same name starts, and passes audio again.
# 7. No JACK server and no ALSA device: it shows the audio settings dialog,
#    runs on, and still quits with status 0 on SIGTERM.
#
# Every process it starts it stops by PID.
#
# Usage: run-standalone-test.sh APP PROBE
# TARV_JACK_SERVER_PREFIX names its JACK servers PREFIX-1 to PREFIX-3
# (default tarv-test), so that two runs on one machine do not share one.
set -uo pipefail
app=$1 probe=$2
client="Ardyx TARV" # the app's JACK client name is the plug-in's name

work=$(mktemp -d)
export HOME="$work/home"
mkdir -p "$HOME/.config"
settings="$HOME/.config/Ardyx TARV.settings"
export JACK_NO_START_SERVER=1

jackd_pid="" xvfb_pid="" app_pid="" authority=""
ends_within_10s() {
    for _ in $(seq 100); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
    return 1
}
stop() { # stop PID: SIGTERM, then SIGKILL after 10 s
    local pid=$1
    [[ -n "$pid" ]] || return 0
    kill "$pid" 2>/dev/null || return 0
    ends_within_10s "$pid" || kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
}
# xvfb-run stops its X server when the app ends, unless it is killed first;
# then the server is found by the authority file it was started with.
stop_display() {
    stop "$app_pid"
    if [[ -n "$xvfb_pid" ]]; then
        ends_within_10s "$xvfb_pid" || stop "$xvfb_pid"
        wait "$xvfb_pid" 2>/dev/null
    fi
    if [[ -n "$authority" ]]; then
        for server in $(pgrep -f -- "Xvfb .*-auth $authority\$"); do stop "$server"; done
    fi
    app_pid="" xvfb_pid="" authority=""
}
cleanup() {
    stop_display
    stop "$jackd_pid"
    chmod -R u+rwX "$work" 2> /dev/null # a case may have locked a folder
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    [[ -f "$work/app.log" ]] && sed 's/^/    app: /' "$work/app.log" >&2
    [[ -f "$work/jackd.log" ]] && sed 's/^/    jackd: /' "$work/jackd.log" >&2
    exit 1
}

# start_jack N: a server of its own for each case, so no client name is
# ever used twice on one server. The names are fixed, three in turn: JACK's
# registry of servers has eight places and frees one only when its server
# ends cleanly or another of the same name starts. In synchronous mode a server whose
# client misses the client timeout (500 ms by default) never runs its graph
# again; on a busy machine without real-time scheduling a client can be
# descheduled for that long, so the timeout is 20 s.
start_jack() {
    export JACK_DEFAULT_SERVER="${TARV_JACK_SERVER_PREFIX:-tarv-test}-$(( ($1 - 1) % 3 + 1 ))"
    jackd --no-realtime --sync -t 20000 -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 > "$work/jackd.log" 2>&1 &
    jackd_pid=$!
    for _ in $(seq 100); do jack_lsp > /dev/null 2>&1 && return 0; sleep 0.1; done
    cat "$work/jackd.log" >&2
    fail "the JACK server did not start"
}

# The app starts through this command, if one is set (it must exec it).
launcher=()

start_app() {
    rm -f "$work/app.pid"
    # The wrapper records the app's PID, display and X authority file before
    # it becomes the app.
    xvfb-run -a -s "-screen 0 1280x1024x24" \
        bash -c 'echo "$$ $DISPLAY $XAUTHORITY" > "$0.tmp" && mv "$0.tmp" "$0" && exec "$@"' "$work/app.pid" \
        "${launcher[@]}" "$app" > "$work/app.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do [[ -f "$work/app.pid" ]] && break; sleep 0.1; done
    [[ -f "$work/app.pid" ]] || fail "the app did not start"
    read -r app_pid display authority < "$work/app.pid"
}

# catches_sigterm PID: whether the process has a handler for SIGTERM
# (bit 15 of the caught-signals mask), so a SIGTERM now is a clean quit.
catches_sigterm() {
    local mask
    mask=$(awk '/^SigCgt:/ { print $2 }' "/proc/$1/status" 2>/dev/null) || return 1
    (( (16#${mask:-0} >> 14) & 1 ))
}

# show_threads PID: where each of the process's threads waits, so that a
# failure that is rare shows its cause the one time it comes.
show_threads() {
    echo "threads of process $1:"
    for task in /proc/"$1"/task/*; do
        echo "    $(cat "$task/comm" 2>/dev/null) in $(cat "$task/wchan" 2>/dev/null)"
    done
    if command -v gdb > /dev/null; then
        timeout 60 gdb -batch -nx -p "$1" -ex 'thread apply all bt' 2>&1 | grep -E '^(Thread|#)' | sed 's/^/    /'
    fi
}

# Sends SIGTERM and expects the app to save, close and exit with status 0
# (xvfb-run exits with the app's status).
quit_app() {
    kill -0 "$app_pid" 2>/dev/null || fail "the app is no longer running"
    catches_sigterm "$app_pid" || fail "the app was up before it took SIGTERM"
    kill -TERM "$app_pid"
    if ! ends_within_10s "$app_pid"; then
        show_threads "$app_pid" >&2
        fail "the app still runs 10 s after SIGTERM"
    fi
    wait "$xvfb_pid"
    local status=$?
    stop_display
    (( status == 0 )) || fail "the app exited with status $status after SIGTERM"
    ls "$work"/core* "$HOME"/core* > /dev/null 2>&1 && fail "the app dumped core"
    return 0
}

# window_shown TITLE: waits up to 20 s for a window so named on the app's
# display.
window_shown() {
    for _ in $(seq 200); do
        XAUTHORITY=$authority xwininfo -display "$display" -root -tree 2>/dev/null | grep -Fq "\"$1\"" && return 0
        sleep 0.1
    done
    return 1
}

# plays_case N [MIDI-PORT EVENT...]: starts server N and the app on it, and
# checks that audio played into the app comes out as it went in; with MIDI
# events, the probe plays them too and its spans of differing output are in
# "$work/probe.out". JACK 1.9.21's server, while
# clients open and close around it, can drop a healthy client from its
# graph, which then never runs again; the probe reports a stopped graph
# apart (status 3) and the case starts again on a new server, twice at most.
# A graph that stops every time is a failure.
plays_case() {
    local attempt status number=$1
    shift
    for attempt in 1 2 3; do
        start_jack "$number"
        start_app
        # The app opens its audio device (and its JACK client, more than
        # once) after it shows its window; the probe's clients come after.
        window_shown "$client" || fail "the app's window never appeared"
        sleep 2
        # An app that died holding its JACK client can leave the server
        # stuck, and a client opened on it then waits for ever.
        kill -0 "$app_pid" 2>/dev/null || fail "the app ended before it played"
        probe_on "$@"
        status=$?
        (( status == 3 )) || break
        echo "the JACK graph stopped (attempt $attempt); the case starts again on a new server"
        sed 's/^/    jackd: /' "$work/jackd.log"
        stop_display
        stop "$jackd_pid"
        jackd_pid=""
    done
    (( status == 0 )) || fail "the probe found the app's ports missing or its output not its input"
    kill -0 "$app_pid" 2>/dev/null || fail "the app stopped while playing"
}

# probe_on [MIDI-PORT EVENT...]: the probe on the running app, three seconds.
probe_on() {
    timeout 90 "$probe" "$client" 3 "$@" | tee "$work/probe.out"
    return "${PIPESTATUS[0]}"
}

# settings_selecting_jack [STATE [MORE]]: a settings file that selects JACK,
# with a value of the player's own beside it and, if given, a saved state
# and more values.
settings_selecting_jack() {
    cat <<XML
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"
                 audioDeviceRate="48000.0" audioDeviceBufferSize="256"/>
  </VALUE>
  <VALUE name="lastStateFile" val="/home/player/sets/friday.tarvstate"/>
${1:+  <VALUE name=\"filterState\" val=\"$1\"/>}
${2:-}
</PROPERTIES>
XML
}
saved_state() { sed -n 's/.*name="filterState" val="\([^"]*\)".*/\1/p' "$settings"; }
aside="$settings.damaged"
# The files in the settings folder, one a line, and nothing else there.
settings_folder_holds() {
    [[ "$(ls -A "$HOME/.config")" == "$(printf '%s\n' "$@")" ]]
}

echo "== a settings file that selects JACK"
settings_selecting_jack > "$settings"
plays_case 1
quit_app
jack_lsp | grep -Fq "$client:" && fail "the app's JACK ports outlived it"
default_state=$(saved_state)
[[ "$default_state" =~ ^[1-9][0-9]*\. ]] || fail "the app did not save its state on SIGTERM"
grep -Fq 'friday.tarvstate' "$settings" || fail "the app lost a value of the player's own"
stop "$jackd_pid"

# Saved states whose base64 is damaged (the framework's decoder sizes its
# block from the count in front of the dot), and one whose base64 is sound
# but whose text is not: the state's envelope takes its first 11
# characters, and '+' decodes to bytes of 0xff, which are no UTF-8.
count=${default_state%%.*}
dot=$(( ${#count} + 1 ))
damaged_states=(
    "-1."                                 # a negative count
    "-2147483648."                        # the lowest 32-bit count
    "4294967295."                         # a count that wraps to -1
    "2147483647."                         # 2 GiB, with no characters
    "${default_state:0:$(( ${#default_state} / 2 ))}" # cut off half-way
    "${default_state:0:$(( dot + 11 ))}$(printf '+%.0s' $(seq 40))${default_state:$(( dot + 51 ))}" # 0xff text
    "${default_state}A"                   # one character too many
)
case_number=2
for state in "${damaged_states[@]}"; do
    echo "== a saved state of ${state:0:24}... (${#state} characters)"
    settings_selecting_jack "$state" > "$settings"
    cp "$settings" "$work/original"
    plays_case $(( case_number++ ))
    quit_app
    stop "$jackd_pid"
    grep -Fq "plug-in state saved in \"$settings\" is damaged" "$work/app.log" || fail "no warning of the damaged state"
    [[ "$(saved_state)" == "$default_state" ]] || fail "the app did not save the default state over the damaged one"
    grep -Fq 'deviceType="JACK"' "$settings" && grep -Fq 'friday.tarvstate' "$settings" \
        || fail "the app lost the other settings with the damaged state"
    cmp -s "$work/original" "$aside" || fail "no copy of the file with the damaged state was kept aside"
    settings_folder_holds "Ardyx TARV.settings" "Ardyx TARV.settings.damaged" || fail "other files: $(ls -A "$HOME/.config")"
    rm "$aside"
done

# Setups of files that the framework's reader is not to see; each makes
# "$settings", and "$work/original" is a copy of a regular one.
not_parsing() {
    printf '<PROPERTIES><VALUE name="audioSetup"><DEVICESETUP deviceType=\x01\xff' > "$settings"
}
nested_deep() { # well-formed and within the size cap
    {
        printf '<PROPERTIES><VALUE name="audioSetup">'
        printf '<a>%.0s' $(seq 36000)
        printf '</a>%.0s' $(seq 36000)
        printf '</VALUE></PROPERTIES>\n'
    } > "$settings"
}
too_large() { # sound settings, and then a mebibyte of spaces
    { settings_selecting_jack "$default_state"; head -c 1048576 /dev/zero | tr '\0' ' '; } > "$settings"
}
a_fifo() { mkfifo "$settings"; }
# Root passes over a file's mode: then the app runs as root without the two
# capabilities that let it, as any other user runs it.
bound_by_modes() {
    if (( EUID == 0 )); then
        launcher=(setpriv --bounding-set=-dac_override,-dac_read_search)
        "${launcher[@]}" true || fail "setpriv cannot drop the capabilities"
    fi
}
may_not_read() {
    settings_selecting_jack "$default_state" > "$settings"
    cp "$settings" "$work/original"
    chmod 000 "$settings"
    bound_by_modes
    "${launcher[@]}" head -c 1 "$settings" > /dev/null 2>&1 && fail "the app could read a file of mode 000"
    return 0
}
# Damaged, and it cannot be moved aside.
deep_in_a_locked_folder() {
    nested_deep
    chmod 555 "$HOME/.config"
    bound_by_modes
    "${launcher[@]}" touch "$HOME/.config/x" 2> /dev/null && fail "the app could write into a folder of mode 555"
    return 0
}

# name | setup | what becomes of the file
file_cases=(
    "a settings file that does not parse|not_parsing|moved aside"
    "a settings file nested 36,000 deep|nested_deep|moved aside"
    "a settings file of over a mebibyte|too_large|moved aside"
    "a FIFO at the settings path|a_fifo|left alone"
    "a settings file the app may not read|may_not_read|left alone"
    "a settings file nested deep in a folder the app may not write|deep_in_a_locked_folder|left alone"
)
for entry in "${file_cases[@]}"; do
    IFS='|' read -r name setup outcome <<< "$entry"
    echo "== $name"
    rm -f "$settings" "$work/original"
    launcher=()
    "$setup"
    [[ -e "$work/original" || -p "$settings" ]] || cp "$settings" "$work/original"
    mode=$(stat -c %a "$settings")
    plays_case $(( case_number++ ))
    quit_app
    stop "$jackd_pid"
    launcher=()
    chmod 755 "$HOME/.config"
    case $outcome in
        "moved aside")
            grep -Fq "they are moved to \"$aside\"" "$work/app.log" || fail "no warning that the file was moved aside"
            cmp -s "$work/original" "$aside" || fail "the file was not moved aside whole"
            [[ "$(saved_state)" == "$default_state" ]] || fail "the app saved no new settings"
            settings_folder_holds "Ardyx TARV.settings" "Ardyx TARV.settings.damaged" \
                || fail "other files: $(ls -A "$HOME/.config")"
            rm "$aside"
            ;;
        "left alone")
            grep -Fq "saves nothing over them this session" "$work/app.log" || fail "no warning that nothing is saved"
            settings_folder_holds "Ardyx TARV.settings" || fail "other files: $(ls -A "$HOME/.config")"
            if [[ ! -e "$work/original" ]]; then
                [[ -p "$settings" ]] || fail "the FIFO was replaced"
            else
                [[ "$(stat -c %a "$settings")" == "$mode" ]] || fail "the file's mode was changed"
                chmod u+r "$settings"
                cmp -s "$work/original" "$settings" || fail "the file was written over"
            fi
            ;;
    esac
done

# connected_to PORT: the ports connected to PORT, one a line.
connected_to() {
    jack_lsp -c | awk -v port="$1" '$0 == port { on = 1; next } /^[^ ]/ { on = 0 } on { sub(/^ +/, ""); print }'
}
# said TEXT: how often the app said TEXT; its device line goes to standard
# error too, each time it changes.
said() { grep -cF -- "$1" "$work/app.log"; }
# says_within PATTERN SECONDS [AFTER]: waits until the app says what matches
# the extended regular expression PATTERN, after it said AFTER if given.
says_within() {
    for _ in $(seq $(( $2 * 10 ))); do
        sed -n "${3:+/$3/,\$}p" "$work/app.log" | grep -Eq -- "$1" && return 0
        sleep 0.1
    done
    return 1
}
midi_port="$client MIDI:midi_in"
# The app reads a MIDI message and sets the parameter on its message thread;
# the next period plays it. Two periods of 256 frames at 48 kHz leave room for
# a message thread that wakes late. A change takes effect at the start of a
# period, which in the signal's time can be up to a period before the
# message's own frame.
period=$(awk 'BEGIN { print 256 / 48000 }')
reaction=$(awk 'BEGIN { print 2 * 256 / 48000 }')
# spans_are "FROM TO" ...: the probe found as many spans of output that is
# not the input as given, each beginning from a period before FROM to a
# reaction after it, and ending from a period before TO to 40 ms after it
# (a release fades out over a few ms).
spans_are() {
    local found
    found=$(grep -c '^differs ' "$work/probe.out")
    (( found == $# )) || { cat "$work/probe.out" >&2; return 1; }
    local i=0 expected
    for expected in "$@"; do
        i=$(( i + 1 ))
        read -r from to <<< "$expected"
        grep '^differs ' "$work/probe.out" | sed -n "${i}p" | awk -v from="$from" -v to="$to" -v p="$period" -v r="$reaction" \
            '{ exit !($2 >= from - p && $2 <= from + r && $3 >= to - p && $3 <= to + 0.04) }' || { cat "$work/probe.out" >&2; return 1; }
    done
}
bindings() { printf '  <VALUE name="midiBindings"><MIDIBINDINGS>%s</MIDIBINDINGS></VALUE>' "$*"; }
binding() { # SOURCE CHANNEL NUMBER PARAMETER TRIGGER
    printf '<BINDING source="%s" channel="%s" number="%s" parameter="%s" trigger="%s"/>' "$@"
}

echo "== a first start connects the outputs and leaves the inputs alone"
rm -f "$settings"
plays_case $(( case_number++ ))
[[ "$(connected_to "$client:out_1") $(connected_to "$client:out_2")" == "system:playback_1 system:playback_2" ]] \
    || fail "the outputs are not connected to the system's playback ports: $(jack_lsp -c)"
[[ -z "$(connected_to "$client:in_1")$(connected_to "$client:in_2")" ]] || fail "the app connected its inputs: $(jack_lsp -c)"
(( $(said "inputs not connected: Options > Audio/MIDI Settings") > 0 )) || fail "the device line never said the inputs are not connected"
quit_app
stop "$jackd_pid"

echo "== the choice to connect the inputs"
settings_selecting_jack "" '  <VALUE name="connectInputsAutomatically" val="1"/>' > "$settings"
plays_case $(( case_number++ ))
[[ "$(connected_to "$client:in_1") $(connected_to "$client:in_2")" == "system:capture_1 system:capture_2" ]] \
    || fail "the inputs are not connected to the system's capture ports: $(jack_lsp -c)"
(( $(said "inputs not connected") == 0 )) || fail "the device line said the connected inputs are not"
quit_app
stop "$jackd_pid"
grep -Fq 'name="connectInputsAutomatically" val="1"' "$settings" || fail "the app forgot the choice to connect the inputs"

echo "== a sustain pedal latches capture: one press captures, the next releases"
settings_selecting_jack > "$settings"
plays_case $(( case_number++ )) "$midi_port" 1.0=b0407f 1.1=b04000 2.0=b0407f 2.1=b04000
spans_are "1.0 2.0" || fail "CC 64 did not capture at the first press and release at the second"
quit_app
stop "$jackd_pid"

echo "== a momentary pedal captures while held, and a quick tap captures and releases"
settings_selecting_jack "" "$(bindings "$(binding cc 0 64 capture momentary)")" > "$settings"
plays_case $(( case_number++ )) "$midi_port" 1.0=b0407f 1.5=b04000 2.0=bf407f 2.001=bf4000
spans_are "1.0 1.5" "2.0 2.0" || fail "the momentary binding did not capture while held"
quit_app
stop "$jackd_pid"

echo "== bindings the app cannot use are left out, the others play"
settings_selecting_jack "" "$(bindings "$(binding cc 0 5 volume latch)" "$(binding cc 0 300 mix continuous)" \
    "$(binding cc -1 7 mix continuous)" "$(binding note 2 40 capture latch)")" > "$settings"
plays_case $(( case_number++ )) "$midi_port" 1.0=91287f 1.2=912800
spans_are "1.0 2.99" || fail "the usable binding (note 40 on channel 2) did not play"
(( $(said "3 of the MIDI bindings in the settings") == 1 )) || fail "no note of the bindings left out"
grep "^$client: " "$work/app.log" | grep -Eiq "error|damaged|cannot" && fail "the app sounded an alarm: $(cat "$work/app.log")"
quit_app
stop "$jackd_pid"
[[ "$(grep -o '<BINDING [^>]*>' "$settings")" == "$(binding note 2 40 capture latch)" ]] \
    || fail "the settings keep other bindings than the usable one: $(grep -o '<BINDING [^>]*>' "$settings")"

# MIDI learn is played with the mouse, so the bindings it leaves are written
# here as the app saves them: the defaults, and CC 20 on channel 3 learnt
# for capture.
echo "== a learnt binding plays after the app quit and started again"
learnt="$(binding cc 0 64 capture latch)$(binding note 0 36 capture latch)$(binding cc 0 1 tighten continuous)"
learnt+="$(binding cc 0 7 mix continuous)$(binding cc 3 20 capture latch)"
settings_selecting_jack "" "$(bindings "$learnt")" > "$settings"
plays_case $(( case_number++ ))
quit_app
stop "$jackd_pid"
[[ "$(grep -o '<BINDING [^>]*>' "$settings" | tr -d '\n')" == "$learnt" ]] \
    || fail "the app did not keep the learnt binding: $(grep -o '<BINDING [^>]*>' "$settings")"
# The second start reads the file as the app saved it.
plays_case $(( case_number++ )) "$midi_port" 1.0=b2147f 1.1=b21400
spans_are "1.0 2.99" || fail "the learnt binding (CC 20 on channel 3) did not capture after a restart"
quit_app
stop "$jackd_pid"

echo "== a JACK server that goes away and comes back"
settings_selecting_jack > "$settings"
server=$(( case_number++ ))
plays_case $server
stop "$jackd_pid"
gone="audio stopped: the JACK server is gone"
says_within "$gone" 10 || fail "the device line never said the server is gone"
start_jack $server
# Back on the server, with no input connected: the probe's clients went
# with the old server.
says_within "^$client: (playing through the JACK server|inputs not connected)" 5 "$gone" \
    || fail "the app did not reconnect within 5 s"
jack_lsp | grep -Fxq "$midi_port" || fail "the app's MIDI port did not come back"
probe_on || fail "the app did not pass audio through after it reconnected"
kill -0 "$app_pid" 2>/dev/null || fail "the app stopped"
quit_app
stop "$jackd_pid"

echo "== no JACK server and no ALSA device"
jackd_pid=""
rm -f "$settings"
# ALSA reads its devices from this configuration: none.
: > "$work/no-devices.conf"
export ALSA_CONFIG_PATH="$work/no-devices.conf"
start_app
window_shown "Audio/MIDI Settings" || fail "no audio settings dialog appeared"
sleep 1
quit_app

echo "PASS"
