#!/usr/bin/env bash
# Installs every Debian package the build and the tests need. Idempotent: it
# only calls apt-get when something is missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache patch clang-format
    juce-modules-source
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
    libsndfile1-dev # sample decoding: WAV, AIFF, FLAC, Ogg Vorbis and MP3
    libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev
    libxinerama-dev libxcursor-dev libxcomposite-dev libxext-dev
    libgtest-dev googletest libbenchmark-dev
    xvfb xauth lame
    ardour # headless Ardour 7: the real VST3 host of tests/daw
    clang libclang-rt-dev # the fuzz tests: clang's libFuzzer and sanitizer runtimes
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
    SUDO=""
    [[ $(id -u) -ne 0 ]] && SUDO="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
