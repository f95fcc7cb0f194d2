# plexaro_version_info(<target>): writes the project version (four numbers) into the target as a
# marked constant that GetFileVersionNumbers finds in the file (platform/gui/VersionInfo.h).
function(plexaro_version_info target)
  set(major ${PROJECT_VERSION_MAJOR})
  set(minor ${PROJECT_VERSION_MINOR})
  set(release ${PROJECT_VERSION_PATCH})
  set(build ${PROJECT_VERSION_TWEAK})
  foreach(part major minor release build)
    if("${${part}}" STREQUAL "")
      set(${part} 0)
    endif()
  endforeach()
  string(MAKE_C_IDENTIFIER ${target} symbol)
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_info.cpp)
  file(CONFIGURE OUTPUT ${file} CONTENT
"// Generated: the file version of ${target}, marked so that a reader finds it in the file.
extern \"C\" __attribute__((used, visibility(\"default\")))
const char plexaro_file_version_${symbol}[] = \"\\x7fPLXFVER1:${major}.${minor}.${release}.${build};\";
")
  target_sources(${target} PRIVATE ${file})
endfunction()
