# What `cmake --install` puts into a prefix: the shared library with its headers, a CMake package
# (find_package(Plexaro) gives Plexaro::Plexaro) and a pkg-config file; the driver modules in
# lib/plexaro/drivers, where the driver registry looks beside programs in bin; the programs with
# their drivers file, alias file, sample databases and help files.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(PLEXARO_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/plexaro)
set(PLEXARO_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Plexaro)

# Headers include each other by their path in the source tree ("src/KZQDbTables.h"), so the
# tree is kept under include/plexaro. A unit's *Internal.h serves only the library's own code
# and tests, and stays out.
set_target_properties(Plexaro PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "$<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>;$<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/generated>"
  VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
target_compile_features(Plexaro INTERFACE cxx_std_20)
install(TARGETS Plexaro EXPORT PlexaroTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${PLEXARO_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/ DESTINATION ${PLEXARO_INSTALL_INCLUDEDIR}/src
  FILES_MATCHING PATTERN "*.h" PATTERN "*Internal.h" EXCLUDE)
foreach(layer rtl db dbx dbclient)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/platform/${layer}/ DESTINATION ${PLEXARO_INSTALL_INCLUDEDIR}/platform/${layer}
    FILES_MATCHING PATTERN "*.h" PATTERN "*Internal.h" EXCLUDE PATTERN "drivers" EXCLUDE)
endforeach()
install(FILES ${PROJECT_BINARY_DIR}/generated/plexaro_build.h DESTINATION ${PLEXARO_INSTALL_INCLUDEDIR})

install(EXPORT PlexaroTargets NAMESPACE Plexaro:: DESTINATION ${PLEXARO_INSTALL_CMAKEDIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/PlexaroConfig.cmake.in
  ${PROJECT_BINARY_DIR}/cmake/PlexaroConfig.cmake INSTALL_DESTINATION ${PLEXARO_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/cmake/PlexaroConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/cmake/PlexaroConfig.cmake ${PROJECT_BINARY_DIR}/cmake/PlexaroConfigVersion.cmake
  DESTINATION ${PLEXARO_INSTALL_CMAKEDIR})
# The pkg-config file finds its prefix from its own place, so any --prefix works.
file(RELATIVE_PATH PLEXARO_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(${PROJECT_SOURCE_DIR}/cmake/plexaro.pc.in ${PROJECT_BINARY_DIR}/cmake/plexaro.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/cmake/plexaro.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# Driver modules: the registry finds them in <program folder>/../lib/plexaro/drivers.
foreach(driver mysql firebird)
  if(TARGET plexaro_driver_${driver})
    install(TARGETS plexaro_driver_${driver} LIBRARY DESTINATION lib/plexaro/drivers)
  endif()
endforeach()

# The programs, and the help files beside them, where the programs look first.
foreach(program KZQAdmin KZQDataPump)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
if(TARGET PlexaroHelpFiles)
  install(FILES ${PLEXARO_HELP_DIR}/KZQAdmin.chm ${PLEXARO_HELP_DIR}/KZQDataPump.chm DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
