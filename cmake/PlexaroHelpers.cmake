# One helper per target kind, so every CMakeLists.txt reads as a flat list.

# Writes plexaro_build.h from the build tag. The generations differ by one switch, whether this
# is the oldest build (D7); PLEXARO_OLDEST_BUILD carries it to the header and to the CMake files.
function(plexaro_configure_build_header)
  if(PLEXARO_BUILD_TAG STREQUAL "D7")
    set(PLEXARO_OLDEST_BUILD ON)
  elseif(PLEXARO_BUILD_TAG MATCHES "^(D10\\.4|D10\\.3|D10_2|D10_1|D11|D12)$")
    set(PLEXARO_OLDEST_BUILD OFF)
  else()
    message(FATAL_ERROR "Unknown PLEXARO_BUILD_TAG '${PLEXARO_BUILD_TAG}'")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/plexaro_build.h.in
                 ${PROJECT_BINARY_DIR}/generated/plexaro_build.h @ONLY)
  include_directories(${PROJECT_BINARY_DIR}/generated)
  set(PLEXARO_OLDEST_BUILD ${PLEXARO_OLDEST_BUILD} PARENT_SCOPE)
endfunction()

# plexaro_library(<name> SOURCES ... [DEPS ...]): a static layer library (position independent,
# so it can also go into the shared library and the modules).
function(plexaro_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# plexaro_shared_library(<name> LAYERS ...): a shared library holding the whole of the given layers.
# It is made of the layers' object files; linking the layers too brings their outside libraries.
function(plexaro_shared_library name)
  cmake_parse_arguments(ARG "" "" "LAYERS;DEPS" ${ARGN})
  set(objects "")
  foreach(layer ${ARG_LAYERS})
    list(APPEND objects $<TARGET_OBJECTS:${layer}>)
  endforeach()
  add_library(${name} SHARED ${PROJECT_SOURCE_DIR}/cmake/empty.cpp ${objects})
  target_link_libraries(${name} PRIVATE ${ARG_LAYERS} ${ARG_DEPS})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# plexaro_module(<name> SOURCES ... [DEPS ...]): a loadable module (driver, design-time package).
function(plexaro_module name)
  cmake_parse_arguments(ARG "" "OUTPUT_DIR" "SOURCES;DEPS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "")
  if(ARG_OUTPUT_DIR)
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIR})
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()

# plexaro_executable(<name> SOURCES ... [DEPS ...])
function(plexaro_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()

# plexaro_test(<name> LABEL <layer> SOURCES ... [DEPS ...]): a GoogleTest program whose cases
# CTest runs one by one, in parallel, with the layer's label. The programs' own main routine
# (tests/support/TestMain.cpp) sets the environment every test relies on.
function(plexaro_test name)
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} PlexaroTestSupport PlexaroTestMain GTest::gtest)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS ${ARG_LABEL})
endfunction()
