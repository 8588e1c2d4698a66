# kxhost against known-good peers from Debian (scripts/setup.sh installs them) and against our
# own test bundle, which thereby meets JUCE's real VST 3 host.
set(KX_ZAM_VST3 /usr/lib/vst3/ZamCompX2.vst3)
set(KX_DPF_VST2 /usr/lib/vst/3BandEQ-vst.so)

# name, expected exit code, arguments (@@-separated), expected output patterns in order.
function(kx_add_kxhost_test name rc args expect)
  add_test(NAME kxhost_${name} COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:kxhost> "-DARGS=${args}"
    -DEXPECT_RC=${rc} "-DEXPECT=${expect}" -P ${CMAKE_CURRENT_SOURCE_DIR}/KXHostCheck.cmake)
  set_tests_properties(kxhost_${name} PROPERTIES TIMEOUT 300 LABELS host)
endfunction()

set(kx_gain_6 "\\+(5\\.9[5-9]|6\\.0[0-5]) dB")
kx_add_kxhost_test(zam_vst3_parameters_and_makeup 0
  "${KX_ZAM_VST3}@@--param@@Makeup=6@@--signal@@sine:1000:-20@@--seconds@@0.5"
  "plugin: ZamCompX2 \\(.*VST3@@channels: 2 in, 2 out@@set: Makeup = 6@@latency: 0 samples@@parameters: [0-9]+@@ Threshold = 0[.0-9]* dB@@in  ch1: peak 0\\.1000[0-9]+ \\(-20\\.00 dBFS\\)@@out ch2: peak 0\\.19[0-9]+ \\(-14\\.0[0-9] dBFS\\)@@gain ch1: ${kx_gain_6}@@gain ch2: ${kx_gain_6}")
kx_add_kxhost_test(zam_vst3_compresses_above_threshold 0
  "${KX_ZAM_VST3}@@--param@@Threshold=-30@@--param@@Ratio=20@@--signal@@sine:1000:-10@@--seconds@@0.5"
  "set: Threshold = -30@@set: Ratio = 20@@gain ch1: -1[0-9]\\.[0-9][0-9] dB@@gain ch2: -1[0-9]\\.[0-9][0-9] dB")
kx_add_kxhost_test(dpf_vst2_master_gain 0
  "${KX_DPF_VST2}@@--param@@Master=@0.75@@--signal@@noise:-20@@--seconds@@0.5"
  "plugin: 3BandEQ-vst \\(.*VST 1@@set: Master = 12@@gain ch1: \\+12\\.0[0-9] dB@@gain ch2: \\+12\\.0[0-9] dB")
kx_add_kxhost_test(test_bundle_gain_and_latency 0
  "${KX_TEST_GAIN_BUNDLE}@@--param@@Gain=-6@@--block@@100@@--seconds@@0.25"
  "plugin: KX Test Gain \\(KX Test, VST3 1\\.2\\.3\\)@@set: Gain = -6@@latency: 3 samples@@ Gain = -6[.0-9]* dB@@render: 12000 samples@@gain ch1: -6\\.00 dB@@gain ch2: -6\\.00 dB")
# ZamCompX2's controller is an object of its own, out of kxhost's reach: its texts are read
# through JUCE's hosting, and JUCE's fallback reading of a text the plug-in refuses ("abc" as
# 0.0, 0 dB) or a number it pins to the end of the range must still not get through.
kx_add_kxhost_test(zam_vst3_text_refused 3
  "${KX_ZAM_VST3}@@--param@@Makeup=abc" "\nkxhost: Makeup: the plug-in does not read \"abc\" \\(it takes 0\\.0+ dB to 30\\.0+ dB\\)\n")
kx_add_kxhost_test(zam_vst3_past_range 3
  "${KX_ZAM_VST3}@@--param@@Makeup=31" "\nkxhost: Makeup: 31 is out of range \\(it takes 0\\.0+ dB to 30\\.0+ dB\\)\n")
kx_add_kxhost_test(zam_vst3_range_ends 0
  "${KX_ZAM_VST3}@@--param@@Makeup=0@@--param@@Ratio=20@@--seconds@@0.05"
  "set: Makeup = 0[.0]* \\(normalised 0\\.000000\\)@@set: Ratio = 20[.0]* \\(normalised 1\\.000000\\)@@render:")
kx_add_kxhost_test(unknown_parameter_fails 3
  "${KX_ZAM_VST3}@@--param@@NoSuchThing=1" "kxhost: the plug-in has no parameter NoSuchThing")
kx_add_kxhost_test(out_of_range_value_fails 3
  "${KX_DPF_VST2}@@--param@@Master=@1.5" "kxhost: Master: the plug-in does not take the value @1\\.5")
kx_add_kxhost_test(missing_plugin_fails 2
  "${CMAKE_BINARY_DIR}/no-such-plugin.vst3" "kxhost: no such plug-in")
kx_add_kxhost_test(bad_usage_fails 1 "--rate@@fast" "not a number in range: fast@@usage: kxhost")

# A rendered file read back: -6 dB written, +6 dB on reading restores the generated level.
set(kx_render_wav ${CMAKE_CURRENT_BINARY_DIR}/kxhost_render.wav)
kx_add_kxhost_test(writes_wav 0
  "${KX_TEST_GAIN_BUNDLE}@@--param@@Gain=-6@@--seconds@@0.25@@--out@@${kx_render_wav}"
  "out ch1: peak 0\\.1258[0-9]+ \\(-18\\.00 dBFS\\)@@wrote: .*kxhost_render\\.wav")
kx_add_kxhost_test(reads_wav 0
  "${KX_TEST_GAIN_BUNDLE}@@--param@@Gain=6@@--in@@${kx_render_wav}"
  "render: 12000 samples@@in  ch1: peak 0\\.1258[0-9]+ \\(-18\\.00 dBFS\\)@@out ch1: peak 0\\.2511[0-9]+ \\(-12\\.00 dBFS\\)@@out ch2: peak 0\\.2511[0-9]+ \\(-12\\.00 dBFS\\)")
set_tests_properties(kxhost_writes_wav PROPERTIES FIXTURES_SETUP kxhost_wav)
set_tests_properties(kxhost_reads_wav PROPERTIES FIXTURES_REQUIRED kxhost_wav)
