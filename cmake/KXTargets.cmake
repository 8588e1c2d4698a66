# Helpers shared by the subsystem folders.

# In a unity build (the sanitizer builds) the given sources that include a header matching the
# pattern, directly or through a header of the folder, compile on their own instead of in a batch.
# Used for X11's headers, whose macros (KeyPress, None, Bool, Status...) break the JUCE code of
# every later file in a batch.
function(kx_keep_apart_sources_including folder pattern)
  if(NOT CMAKE_UNITY_BUILD)
    return()
  endif()
  set(patterns "${pattern}")
  file(GLOB_RECURSE headers ${folder}/*.h)
  foreach(header IN LISTS headers)
    file(STRINGS ${header} hits REGEX "^#include [<\"](${pattern})")
    if(hits)
      get_filename_component(header_name ${header} NAME)
      list(APPEND patterns ".*/${header_name}")
    endif()
  endforeach()
  foreach(src IN LISTS ARGN)
    foreach(p IN LISTS patterns)
      file(STRINGS ${src} hits REGEX "^#include [<\"](${p})")
      if(hits)
        set_source_files_properties(${src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        break()
      endif()
    endforeach()
  endforeach()
endfunction()

# A subsystem library: every .cpp below its folder (tests and benchmarks live elsewhere).
function(kx_add_subsystem name)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  kx_keep_apart_sources_including(${CMAKE_CURRENT_SOURCE_DIR} "X11/" ${srcs})
  add_library(${name} STATIC ${srcs})
  if(NOT srcs)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE -Wall -Wextra)
  target_link_libraries(${name} PUBLIC ${ARG_LINK})
endfunction()

# One GoogleTest executable per subsystem, from every .cpp in its tests/ folder.
function(kx_add_test_suite name)
  cmake_parse_arguments(ARG "GUI" "" "LINK" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  # The ThreadSanitizer build runs only the "Threads" tests: it compiles the files that hold
  # some, and the files with no tests at all (fakes and helpers they may use); a suite without
  # any Threads test is not built there.
  if(KX_SANITIZE STREQUAL "thread")
    set(kept)
    set(has_threads_tests FALSE)
    foreach(src IN LISTS srcs)
      file(STRINGS ${src} tests REGEX "^TEST(_F|_P)? *\\(")
      file(STRINGS ${src} threads_tests REGEX "^TEST(_F|_P)? *\\( *[A-Za-z0-9_]*Threads")
      if(threads_tests)
        set(has_threads_tests TRUE)
      endif()
      if(threads_tests OR NOT tests)
        list(APPEND kept ${src})
      endif()
    endforeach()
    if(NOT has_threads_tests)
      return()
    endif()
    set(srcs ${kept})
  endif()
  kx_keep_apart_sources_including(${PROJECT_SOURCE_DIR}/tests "X11/" ${srcs})
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} GTest::gtest GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  set_tests_properties(${name} PROPERTIES TIMEOUT 900 LABELS unit)
  # Test suites whose name contains "Threads" run again on their own, so the ThreadSanitizer
  # build can pick them out.
  add_test(NAME ${name}_threads COMMAND ${name} --gtest_color=no --gtest_filter=*Threads*)
  set_tests_properties(${name}_threads PROPERTIES TIMEOUT 900 LABELS threads)
endfunction()

# Where a deliverable's bundle keeps its Contents folder (its resources below it): a bundle folder
# named after the library and its extension, or a plain folder beside a bare library.
function(kx_bundle_contents_dir var name extension)
  set(${var} ${CMAKE_BINARY_DIR}/bundles/${name}${extension}/Contents PARENT_SCOPE)
endfunction()

# kx_artwork: kxartwork draws the plug-in's pictures into each of the given resource folders. One
# picture per folder stands for the whole set, so a folder whose pictures were wiped is drawn
# again.
function(kx_add_artwork_target)
  set(outputs)
  foreach(folder IN LISTS ARGN)
    list(APPEND outputs ${folder}/SorvikTop.webp)
  endforeach()
  add_custom_command(OUTPUT ${outputs}
    # The tool runs inside the build: a sanitizer build must not fail it over what JUCE keeps.
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:kxartwork> ${ARGN}
    DEPENDS kxartwork
    COMMENT "Drawing the plug-in artwork"
    VERBATIM)
  add_custom_target(kx_artwork ALL DEPENDS ${outputs})
endfunction()
