#!/usr/bin/env bash
# Keeps the libFuzzer harnesses of fuzz/ from rotting: builds them with clang in
# a build folder of their own, and runs one of them briefly over its kept corpus
# (fuzz/corpus/<first word of its name>, so StateChunkFuzzer reads
# fuzz/corpus/state). A crash, a sanitizer report, a leak, an input that hangs
# or a run that overstays its time fails with a non-zero exit; the input that
# broke it is kept in <build folder>/artifacts/.
#
#   scripts/fuzz-smoke.sh build <build folder>
#   scripts/fuzz-smoke.sh run <build folder> <harness> [seconds, default 30]
#   scripts/fuzz-smoke.sh all <build folder> [seconds]   (build, then every harness)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

usage() {
    sed -n 9,11p "$0" >&2
    exit 2
}

harnesses() {
    local source
    for source in "$root"/fuzz/*Fuzzer.cpp; do
        basename "$source" .cpp
    done
}

build() {
    local folder=$1 launcher=()
    if ! command -v clang++ > /dev/null; then
        echo "clang++ not found: run scripts/install-deps.sh" >&2
        exit 1
    fi
    command -v ccache > /dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    cmake -S "$root" -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
        -DCMAKE_CXX_COMPILER=clang++ -DTARNWELL_BUILD_FUZZERS=ON "${launcher[@]}"
    # only the harnesses: the tools and the bundle are not needed here
    mapfile -t targets < <(harnesses)
    cmake --build "$folder" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target "${targets[@]}"
}

run() {
    local folder=$1 harness=$2 seconds=${3:-30}
    local binary="$folder/fuzz/$harness"
    # the first capitalised word, in lower case: StateChunkFuzzer -> state
    local rest=${harness:1}
    local name=${harness:0:1}${rest%%[A-Z]*}
    name=${name,,}
    local corpus="$root/fuzz/corpus/$name"
    [[ -x $binary ]] || { echo "$binary is not built: run '$0 build $folder' first" >&2; exit 1; }
    [[ -d $corpus ]] || { echo "no corpus for $harness: $corpus" >&2; exit 1; }

    # a fixed seed, so that a failure here can be replayed run for run
    local options=(-seed=1 -max_total_time="$seconds" -timeout=25 -rss_limit_mb=4096 -print_final_stats=1)
    case $name in
        state | preset) options+=(-dict="$root/fuzz/xml.dict") ;;
        sample) options+=(-max_len=32768) ;;
    esac

    # New inputs go to a scratch folder (the first one named), never into the
    # kept corpus; the harnesses' own scratch files go to the same place.
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/tarnwell-fuzz-$harness.XXXXXX")
    trap 'rm -rf "${scratch:-}"' EXIT
    mkdir -p "$scratch/new" "$scratch/tmp" "$folder/artifacts"
    options+=(-artifact_prefix="$folder/artifacts/$harness-")

    # libFuzzer stops itself after max_total_time; the outer limit only catches
    # a run that does not, and kills it if it ignores the first signal.
    local status=0
    TMPDIR="$scratch/tmp" \
        LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp:print_suppressions=0" \
        UBSAN_OPTIONS="print_stacktrace=1" \
        timeout --kill-after=10 $((seconds + 120)) \
        "$binary" "${options[@]}" "$scratch/new" "$corpus" || status=$?
    if ((status != 0)); then
        echo "$harness failed (exit $status); inputs that broke it: $folder/artifacts/$harness-*" >&2
        exit 1
    fi
}

case ${1:-} in
    build) (($# == 2)) || usage; build "$2" ;;
    run) (($# == 3 || $# == 4)) || usage; run "$2" "$3" "${4:-30}" ;;
    all)
        (($# == 2 || $# == 3)) || usage
        build "$2"
        failed=0
        for harness in $(harnesses); do
            (run "$2" "$harness" "${3:-30}") || failed=1
        done
        exit $failed
        ;;
    *) usage ;;
esac
