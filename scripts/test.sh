#!/usr/bin/env bash
# Installs the packages, builds the plug-in and the tests, and runs the whole
# suite under CTest (unit tests and the host-level test of the built bundle).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
launcher=()
command -v ccache > /dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}"
cmake --build build -j"$(nproc)"
cd build
ctest --output-on-failure -j"$(nproc)"
