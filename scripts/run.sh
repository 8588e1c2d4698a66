#!/usr/bin/env bash
# Sets the machine up, builds the three plug-ins and runs the main job.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
bash scripts/build.sh release

echo
echo "Built plug-ins:"
ls -1 build/bundles/WQTarvelDI.aaxplugin/Contents/x86_64-linux/WQTarvelDI.so \
      build/bundles/WQTarvelDI_VST3.vst3/Contents/x86_64-linux/WQTarvelDI_VST3.so \
      build/bundles/WQTarvelDI_VST2.so
