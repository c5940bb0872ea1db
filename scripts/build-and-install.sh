#!/usr/bin/env bash
# Installs the packages, builds the VST3 in Release and installs it to ~/.vst3.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNWELL_BUILD_TESTS=OFF
cmake --build build-release --target KELSTRON_VST3 -j"$(nproc)"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/KELSTRON.vst3"
cp -r build-release/KELSTRON_artefacts/Release/VST3/KELSTRON.vst3 "$HOME/.vst3/"
echo "Installed $HOME/.vst3/KELSTRON.vst3"
