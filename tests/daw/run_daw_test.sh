#!/usr/bin/env bash
# run_daw_test.sh -- KELSTRON in a real DAW: headless Ardour 7 loads the built
# VST3 bundle, plays and renders it offline, saves and reopens its session.
#
# usage: run_daw_test.sh SCENARIO BUNDLE WORKROOT CHECK_TOOL
#   BUNDLE      the built KELSTRON.vst3
#   WORKROOT    scratch folder; each scenario keeps its own WORKROOT/SCENARIO
#               (a private HOME with Ardour's settings and plug-in cache, the
#               sessions, the Ardour logs and the renders in out/)
#   CHECK_TOOL  the tarnwell_daw_check program
#
# Host scenarios (they need Ardour and hold every check that does not need the
# instrument to make sound):
#   phrase   scan, load on a MIDI track, identity, a fixed note phrase, offline
#            render to out/render.wav: shape, finite, under the limiter ceiling;
#            the plug-in's own saved state read back from the session
#   reload   parameters set through Ardour, render, save; the session reopened
#            in a new Ardour process: values read back, the plug-in's re-saved
#            state, a second render identical to the first
#   lane     session tempo 100 BPM, lane 1 switched on with host sync through
#            Ardour, no notes, render; tempo and lane settings checked
# Sound scenarios (run on the renders of the matching host scenario):
#   sound-phrase  silence before the first note, sound and pitch (within 5
#                 cents) in every note, quiet after each
#   sound-reload  the identical renders are not silence, and differ from the
#                 phrase render at default settings
#   sound-lane    onsets on the 1/16 grid of 100 BPM from the first sample
#
# Exit 0 passed, 1 failed, 77 skipped (Ardour cannot be installed here).
# ARDOUR_LUA names Ardour's Lua session tool (default ardour7-lua).
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
scenario=${1:?usage: run_daw_test.sh SCENARIO BUNDLE WORKROOT CHECK_TOOL}
bundle=${2:?missing BUNDLE}
root=${3:?missing WORKROOT}
check=${4:?missing CHECK_TOOL}

readonly skipped=77
readonly scanner=/usr/lib/ardour7/ardour-vst3-scanner
readonly ardour_lua=${ARDOUR_LUA:-ardour7-lua} # Ardour's headless Lua session tool
readonly seconds=5 # length of every render

# The fixed phrase, "start:length:note:velocity" in seconds at the session's
# 120 BPM: four notes a second apart, each half a second long, so that a block
# of timing slack (see below) still leaves sound to measure and a gap to judge.
# Velocity 64 stays under the accent threshold: the plain INIT voice.
readonly phrase="0.75:0.5:41:64,1.75:0.5:52:64,2.75:0.5:60:64,3.75:0.5:69:64"

# Parameters that the reload scenario sets through the host, normalised 0..1 as
# Ardour shows VST3 parameters, and the plain values the plug-in must hold:
#   Cutoff 0.5         -> 40 + (16000 - 40) x 0.5^(1 / 0.28) = 1382.53 Hz (skew 0.28)
#   Resonance 0.6      -> 0.6
#   Distortion On 0    -> off (its default is on)
#   Filter Model 2/9   -> choice index 2 of 10, "24dB Ladder LP"
readonly reload_params="Cutoff=0.5;Resonance=0.6;Distortion On=0;Filter Model=0.2222222222"
readonly reload_state=(cutoff=1382.53~0.01 resonance=0.6 driveOn=0 filterMode=2)

# The lane scenario: a session tempo that is neither the lane's free tempo (128)
# nor the processor's fallback (120), so only host sync puts steps on its grid.
readonly lane_bpm=100
readonly lane_params="Sequencer=1;Host Link=1"
# lane 1 at its defaults otherwise: 1/16 (index 2), pattern 1, variation 1 ->
# memory 0 (the first factory pattern, one note on every step), length 64 (index 4)
readonly lane_state=(sequencerOn=1 hostSync=1 division=2 pattern=1 variation=1 patternLength=4 playMode=0)

readonly unavailable_marker="$root/ardour-unavailable"

say() { printf '%s\n' "$*"; }
fail() { say "FAIL: $*"; exit 1; }

#===============================================================================
# Ardour is a Debian package (scripts/install-deps.sh lists it). Install it when
# missing; only where that is impossible is the test skipped.
ensure_ardour() {
    mkdir -p "$root"
    if ! command -v "$ardour_lua" > /dev/null || [ ! -x "$scanner" ]; then
        say "Ardour 7 is not installed: installing the Debian package ardour"
        local sudo=()
        if [ "$(id -u)" -ne 0 ]; then
            if command -v sudo > /dev/null && sudo -n true 2> /dev/null; then sudo=(sudo -n); else sudo=(false); fi
        fi
        # parallel scenarios install once: the others wait on the lock, then find it there
        (
            flock 9
            if ! command -v "$ardour_lua" > /dev/null; then
                export DEBIAN_FRONTEND=noninteractive
                "${sudo[@]}" apt-get update -qq && "${sudo[@]}" apt-get install -y -qq --no-install-recommends ardour
            fi
        ) 9> "$root/install.lock" > "$root/install.log" 2>&1
        if ! command -v "$ardour_lua" > /dev/null || [ ! -x "$scanner" ]; then
            tail -5 "$root/install.log"
            touch "$unavailable_marker"
            say "SKIPPED: Ardour 7 (Debian package ardour) cannot be installed on this machine, so the DAW test cannot run"
            exit $skipped
        fi
    fi
    rm -f "$unavailable_marker"
}

# A fresh private HOME for Ardour, with the bundle linked into ~/.vst3 and
# scanned: headless Ardour reads only its plug-in cache, which the scanner writes.
prepare_home() {
    [ -d "$bundle" ] || fail "no VST3 bundle at $bundle (build the KELSTRON_VST3 target first)"
    work="$root/$scenario"
    rm -rf "$work"
    mkdir -p "$work/home/.vst3" "$work/out"
    export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
    ln -s "$(cd "$bundle" && pwd)" "$HOME/.vst3/KELSTRON.vst3"
    LD_LIBRARY_PATH=/usr/lib/ardour7 "$scanner" -f "$HOME/.vst3/KELSTRON.vst3" > "$work/scan.log" 2>&1 ||
        { cat "$work/scan.log"; fail "the VST3 scanner rejected the bundle"; }
}

# run_session LOG VAR=VALUE... : one ardour7-lua process on session.lua. A
# failed run is tried once more from scratch (a fresh session folder), since a
# headless host can stumble on real-time recording; both logs are kept.
run_session() {
    local log=$1
    shift
    local attempt
    for attempt in 1 2; do
        local session_dir
        session_dir=$(printf '%s\n' "$@" | sed -n 's/^SESSION_DIR=//p')
        if [ "$attempt" -eq 2 ]; then
            say "retrying the Ardour run once"
            mv "$log" "$log.first"
            case " $* " in *" MODE=create "*) rm -rf "$session_dir" ;; esac
        fi
        env "$@" timeout 120 stdbuf -oL -eL "$ardour_lua" "$here/session.lua" > "$log" 2>&1
        local rc=$?
        grep -E '^(PLUGIN|TEMPO|VALUE|NOTE|RESULT):' "$log"
        if grep -q '^RESULT: OK' "$log"; then
            [ "$rc" -eq 0 ] || say "note: ardour7-lua exited $rc after RESULT: OK (during teardown)"
            return 0
        fi
        say "Ardour run failed (exit $rc); the end of $log:"
        tail -15 "$log"
    done
    fail "Ardour could not complete $(basename "$log" .log)"
}

# join_render LOG NAME : the two mono files of a render (OUTPUT lines) -> out/NAME.wav
join_render() {
    local files
    mapfile -t files < <(sed -n 's/^OUTPUT: //p' "$1")
    [ "${#files[@]}" -eq 2 ] || fail "expected two rendered channel files in $1, found ${#files[@]}"
    "$check" join "${files[0]}" "${files[1]}" "$work/out/$2.wav" || fail "cannot join the rendered channels"
}

check_identity() {
    grep -q '^PLUGIN: name="KELSTRON" vendor="ORX-58" ' "$1" || fail "the host does not see KELSTRON by ORX-58"
    local count
    count=$(sed -n 's/^PLUGIN: .* parameters=\([0-9]*\)$/\1/p' "$1" | head -1)
    # 395 parameters of the instrument, plus the bypass switch that the VST3 client adds
    [ "$count" = 395 ] || [ "$count" = 396 ] || fail "the host sees $count parameters, expected 395 (+1 bypass)"
}

session_file() { printf '%s/%s.ardour' "$1" kelstron; }

#===============================================================================
scenario_phrase() {
    prepare_home
    run_session "$work/create.log" MODE=create SESSION_DIR="$work/session" SECONDS_LEN=$seconds TEMPO_BPM=120 \
        PHRASE="$phrase" PARAMS=""
    check_identity "$work/create.log"
    [ "$(grep -c '^NOTE:' "$work/create.log")" -eq 4 ] || fail "the region does not hold the four phrase notes"
    join_render "$work/create.log" render
    "$check" bounds "$work/out/render.wav" $seconds || exit 1
    # what the plug-in itself handed the host: its defaults, cutoff 850 Hz and distortion on
    "$check" state "$(session_file "$work/session")" KELSTRON cutoff=850~0.001 driveOn=1 sequencerOn=0 || exit 1
}

scenario_reload() {
    prepare_home
    run_session "$work/create.log" MODE=create SESSION_DIR="$work/session" SECONDS_LEN=$seconds TEMPO_BPM=120 \
        PHRASE="$phrase" PARAMS="$reload_params" OUT_NAME=first
    check_identity "$work/create.log"
    join_render "$work/create.log" first
    "$check" state "$(session_file "$work/session")" KELSTRON "${reload_state[@]}" || exit 1

    # a new process: Ardour restores the plug-in from the saved session
    run_session "$work/reopen.log" MODE=reopen SESSION_DIR="$work/session" SECONDS_LEN=$seconds TEMPO_BPM=120 \
        PARAMS="$reload_params" OUT_NAME=second
    check_identity "$work/reopen.log"
    join_render "$work/reopen.log" second
    # saved again after the reload, so this is the restored plug-in's own state
    "$check" state "$(session_file "$work/session")" KELSTRON "${reload_state[@]}" || exit 1

    "$check" bounds "$work/out/first.wav" $seconds || exit 1
    "$check" bounds "$work/out/second.wav" $seconds || exit 1
    "$check" identical "$work/out/first.wav" "$work/out/second.wav" || exit 1
}

scenario_lane() {
    prepare_home
    run_session "$work/create.log" MODE=create SESSION_DIR="$work/session" SECONDS_LEN=$seconds \
        TEMPO_BPM=$lane_bpm PHRASE="" PARAMS="$lane_params"
    check_identity "$work/create.log"
    grep -q "^TEMPO: $lane_bpm\$" "$work/create.log" || fail "the session tempo is not $lane_bpm BPM"
    join_render "$work/create.log" render
    "$check" bounds "$work/out/render.wav" $seconds || exit 1
    "$check" state "$(session_file "$work/session")" KELSTRON "${lane_state[@]}" || exit 1
}

# The sound scenarios judge renders made by their host scenario in this run.
need_render() {
    if [ -e "$unavailable_marker" ]; then
        say "SKIPPED: Ardour 7 cannot be installed on this machine (see the host scenarios)"
        exit $skipped
    fi
    [ -f "$root/$1" ] || fail "no render at $root/$1: run the Daw.* host test first (CTest does, as a fixture)"
}

scenario_sound_phrase() {
    need_render phrase/out/render.wav
    "$check" sound "$root/phrase/out/render.wav" || exit 1
    "$check" phrase "$root/phrase/out/render.wav" "$phrase" || exit 1
}

scenario_sound_reload() {
    need_render reload/out/first.wav
    need_render reload/out/second.wav
    "$check" sound "$root/reload/out/first.wav" || exit 1
    "$check" sound "$root/reload/out/second.wav" || exit 1
    "$check" identical "$root/reload/out/first.wav" "$root/reload/out/second.wav" || exit 1
    # the same phrase at the default settings must sound different: the values
    # set through the host reach the instrument's sound
    need_render phrase/out/render.wav
    "$check" differ "$root/reload/out/first.wav" "$root/phrase/out/render.wav" || exit 1
}

scenario_sound_lane() {
    need_render lane/out/render.wav
    "$check" sound "$root/lane/out/render.wav" || exit 1
    "$check" grid "$root/lane/out/render.wav" $lane_bpm || exit 1
}

#===============================================================================
# Timing note for the phrase: Ardour renders a bounce in blocks of 8192 samples
# and the instrument applies a block's MIDI events at its first sample, so a
# note may begin or end up to 8192 samples early (tarnwell_daw_check allows
# for it). Lane steps are timed to the sample, so the grid check needs no slack.
case "$scenario" in
    phrase | reload | lane)
        ensure_ardour
        "scenario_$scenario"
        ;;
    sound-phrase) scenario_sound_phrase ;;
    sound-reload) scenario_sound_reload ;;
    sound-lane) scenario_sound_lane ;;
    *) fail "unknown scenario $scenario" ;;
esac
say "$scenario: passed"
