# The three shipped libraries. Each exports only its entry points (a version script) and carries
# JUCE statically.
set(KX_BUNDLE_ARCH x86_64-linux)

function(kx_add_deliverable name)
  cmake_parse_arguments(ARG "" "BUNDLE;EXPORTS" "FORMATS" ${ARGN})
  add_library(${name} SHARED ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  set(fmt_libs)
  foreach(fmt IN LISTS ARG_FORMATS)
    list(APPEND fmt_libs kx_adapter_${fmt})
    string(TOUPPER ${fmt} FMT)
    target_compile_definitions(${name} PRIVATE KX_WITH_${FMT}=1)
  endforeach()
  # Whole-archive so that the adapters' exported entry points are kept.
  target_link_libraries(${name} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${fmt_libs}>"
    kx_shell kx_displays kx_widgets kx_dsp kx_core kx_platform kx_juce)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_options(${name} PRIVATE
    -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/exports/${ARG_EXPORTS}.map
    ${KX_SHARED_NO_UNDEFINED})
  set_target_properties(${name} PROPERTIES PREFIX "" LINK_DEPENDS
    ${PROJECT_SOURCE_DIR}/cmake/exports/${ARG_EXPORTS}.map)
  kx_bundle_contents_dir(contents ${name} "${ARG_BUNDLE}")
  if(ARG_BUNDLE)
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${contents}/${KX_BUNDLE_ARCH})
  else()
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bundles)
  endif()
  file(MAKE_DIRECTORY ${contents}/Resources)
  set_property(TARGET ${name} PROPERTY KX_RESOURCES_DIR ${contents}/Resources)
endfunction()

# The AAX bundle only with the deliverables (not in a build that makes the two others for the
# test host's soak).
if(KX_BUILD_PLUGINS)
  kx_add_deliverable(WQTarvelDI BUNDLE .aaxplugin EXPORTS all FORMATS aax vst3 vst2)
endif()
kx_add_deliverable(WQTarvelDI_VST3 BUNDLE .vst3 EXPORTS vst3 FORMATS vst3)
kx_add_deliverable(WQTarvelDI_VST2 EXPORTS vst2 FORMATS vst2)
