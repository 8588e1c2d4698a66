# JUCE is compiled once per build into a static, position-independent library that every
# deliverable, test and benchmark links. JUCE's module targets are INTERFACE libraries that add
# their sources to every consumer, so we link them privately here and re-export only the
# include path and the definitions the headers need.
find_package(JUCE 7.0.5 CONFIG REQUIRED)

set(KX_JUCE_MODULES
  juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
  juce_audio_basics juce_audio_devices juce_audio_formats juce_audio_processors juce_dsp)

set(KX_JUCE_CONFIG
  JUCE_STANDALONE_APPLICATION=0
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_USE_DARK_SPLASH_SCREEN=0
  JUCE_REPORT_APP_USAGE=0
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=1
  JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
  JUCE_USE_XRANDR=1
  JUCE_USE_XINERAMA=1
  JUCE_USE_XCURSOR=1
  JUCE_MODAL_LOOPS_PERMITTED=1
  JUCE_STRICT_REFCOUNTEDPOINTER=1
  JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

# name: target to create; HOSTING: build JUCE's VST3 and VST2 hosting in (tools and host tests
# only, never a plug-in: its VST3 SDK symbols would collide with our own adapter's).
function(kx_add_juce_library name)
  cmake_parse_arguments(ARG "HOSTING" "" "" ${ARGN})
  add_library(${name} STATIC)
  foreach(m IN LISTS KX_JUCE_MODULES)
    target_link_libraries(${name} PRIVATE juce::${m})
    target_compile_definitions(${name} PUBLIC JUCE_MODULE_AVAILABLE_${m}=1)
  endforeach()
  target_include_directories(${name} SYSTEM PUBLIC /usr/share/juce/modules)
  target_compile_definitions(${name} PUBLIC JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    $<IF:$<CONFIG:Debug>,DEBUG=1 _DEBUG=1,NDEBUG=1 _NDEBUG=1> ${KX_JUCE_CONFIG})
  if(ARG_HOSTING)
    target_compile_definitions(${name} PUBLIC JUCE_PLUGINHOST_VST3=1 JUCE_PLUGINHOST_VST=1)
    # JUCE's VST2 host wants the SDK's header names; fst-dev's ABI stands in for them.
    target_include_directories(${name} SYSTEM PUBLIC ${PROJECT_SOURCE_DIR}/platform/vst2/host_shim)
  else()
    target_compile_definitions(${name} PUBLIC JUCE_PLUGINHOST_VST3=0 JUCE_PLUGINHOST_VST=0)
  endif()
  target_compile_options(${name} PRIVATE -w)
  # JUCE's own code: KX_WERROR leaves it alone.
  set_target_properties(${name} PROPERTIES KX_THIRD_PARTY TRUE)
  # Each JUCE module is one translation unit already, and modules are not made to share one.
  set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
  # A plug-in's JUCE installs no X error handler (that is the host's), so any X error on our
  # connection ends the host's process. Shared-memory images fail now and then with BadAccess
  # (X_ShmAttach); plain images cannot. Public: the switch changes the layout of JUCE's
  # X11Symbols and XWindowSystem, and a file of ours that reaches them (with the X headers) must
  # see the classes JUCE was built with, or an inline getInstance() it emits makes the object
  # with the wrong members.
  target_compile_definitions(${name} PUBLIC JUCE_USE_XSHM=0)
  target_link_libraries(${name} PUBLIC png jpeg FLAC vorbis vorbisenc vorbisfile ogg curl
    freetype fontconfig asound X11 Xext dl pthread rt)
  find_package(Freetype REQUIRED)
  target_include_directories(${name} SYSTEM PRIVATE ${FREETYPE_INCLUDE_DIRS})
endfunction()

kx_add_juce_library(kx_juce)
