#!/usr/bin/env bash
# Sets the machine up, builds the three plug-ins and runs the main job: a demo render through the
# VST3 plug-in in kxhost, our command-line host on JUCE's VST3 hosting.
#
#   scripts/run.sh [kxhost options...]
#
# The demo drives a 220 Hz sine at -6 dBFS through the plug-in with Drive at +18 dB and the
# Comp at 12 dB, writes build/demo/WQTarvelDI_demo.wav and prints kxhost's
# report (parameters, latency, peak and RMS in and out). Options given here follow the defaults
# and so override them, e.g. scripts/run.sh --param Drive=24 --param "OS Ratio=4x" --seconds 5
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
# Only what the job runs: the three plug-ins and the host, none of the tests or benchmarks.
bash scripts/build.sh release WQTarvelDI WQTarvelDI_VST3 WQTarvelDI_VST2 kxhost

echo
echo "Built plug-ins:"
ls -1 build/bundles/WQTarvelDI.aaxplugin/Contents/x86_64-linux/WQTarvelDI.so \
      build/bundles/WQTarvelDI_VST3.vst3/Contents/x86_64-linux/WQTarvelDI_VST3.so \
      build/bundles/WQTarvelDI_VST2.so

mkdir -p build/demo
echo
echo "Demo render through WQTarvelDI_VST3:"
build/tools/kxhost build/bundles/WQTarvelDI_VST3.vst3 \
  --param Drive=18 --param Comp=12 --signal sine:220:-6 --seconds 2 \
  --out build/demo/WQTarvelDI_demo.wav "$@"
