#!/usr/bin/env bash
# Runs one of the prebuilt plug-in validators on the built bundle and passes on
# its verdict. The validators are not part of the project: where they are
# absent (a checkout without the shared tools beside it) the test skips.
#
#   run_validator.sh <tools dir> <bundle> <work dir> pluginval [seed] [display]
#   run_validator.sh <tools dir> <bundle> <work dir> vst3
set -uo pipefail

readonly skipCode=77
tools=$1 bundle=$2 work=$3 kind=$4 seed=${5:-} display=${6:-100}

skip() {
    echo "SKIPPED: $*"
    exit $skipCode
}

case $kind in
    pluginval) tool=$tools/pluginval ;;
    vst3) tool=$tools/validator ;;
    *) echo "unknown validator kind: $kind" >&2; exit 2 ;;
esac

[[ -d $tools ]] || skip "no validator tools folder at $tools"
[[ -f $tool ]] || skip "no $tool"
[[ -d $bundle ]] || { echo "FAILED: no bundle at $bundle (build the KELSTRON_VST3 target)"; exit 1; }

# Each test has its own home, so concurrent runs never share settings files,
# crash logs or temporary files.
rm -rf "$work"
mkdir -p "$work/home" "$work/tmp"

# A copy of the tools that lost its execute bits still runs, from a copy of its own.
if [[ ! -x $tool ]]; then
    cp "$tool" "$work/" && tool=$work/$(basename "$tool") && chmod +x "$tool"
fi
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config TMPDIR=$work/tmp
# pluginval also reads its options from the environment: none may leak in.
unset SKIP_GUI_TESTS STRICTNESS_LEVEL RANDOM_SEED RANDOMISE REPEAT TIMEOUT_MS DISABLED_TESTS \
    SAMPLE_RATES BLOCK_SIZES VST3VALIDATOR OUTPUT_DIR OUTPUT_FILENAME VERBOSE DATA_FILE

start=$SECONDS
if [[ $kind == vst3 ]]; then
    "$tool" -e "$bundle"
    status=$?
else
    args=(--strictness-level 10 --validate-in-process --timeout-ms 120000)
    [[ -n $seed ]] && args+=(--randomise --random-seed "$seed")

    # The output is kept too, to tell where a crash happened.
    log=$work/pluginval.log
    runPluginval() {
        if command -v xvfb-run > /dev/null; then
            # -n gives each test its own first display number to try, so that
            # concurrent runs do not race for the same free display.
            xvfb-run -a -n "$display" -s "-screen 0 1280x1024x24 -nolisten tcp" \
                "$tool" "${args[@]}" --validate "$bundle" 2>&1 | tee "$log"
            status=${PIPESTATUS[0]}
        else
            echo "note: xvfb-run is missing (scripts/install-deps.sh installs it): the editor tests are left out"
            "$tool" "${args[@]}" --skip-gui-tests --validate "$bundle" 2>&1 | tee "$log"
            status=${PIPESTATUS[0]}
        fi
    }
    runPluginval

    # pluginval prints its verdict once the last test is over; a signal after a
    # SUCCESS verdict came in the validator's own shutdown (its run loop calls a
    # callback it has freed, with the plug-in already unloaded), not during a
    # test. Named, and the whole run repeated once: only a clean second run passes.
    if ((status > 128)) && [[ $(grep -E '^(SUCCESS|FAILURE)$' "$log" | tail -n 1) == SUCCESS ]]; then
        echo "note: pluginval was killed by signal $((status - 128)) after its SUCCESS verdict:" \
            "every test had passed and the crash came in the validator's shutdown; running it once more"
        runPluginval
    fi
fi

echo "$kind finished with status $status after $((SECONDS - start)) s"
exit $status
