# Installs the build into a temporary prefix, builds a client program against it twice (through
# find_package and through pkg-config) and runs both on the installed sample alias file.
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DSOURCE_DIR=... -DALIAS_FILE=<name> [-DGUI=ON] -P InstallTest.cmake
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
  set(last_output "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
# A sanitized suite needs sanitized clients.
set(sanitize "")
if(SANITIZE)
  set(sanitize -fsanitize=address,undefined)
endif()
set(prefix ${WORK_DIR}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

set(files include/plexaro/src/KZQDbTables.h include/plexaro/plexaro_build.h lib/cmake/Plexaro/PlexaroConfig.cmake
          lib/pkgconfig/plexaro.pc share/plexaro/samples/shop.db bin/${ALIAS_FILE} bin/${DRIVERS_FILE})
# The programs with their help files, in a build with the GUI.
if(GUI)
  list(APPEND files bin/KZQAdmin bin/KZQDataPump bin/KZQAdmin.chm bin/KZQDataPump.chm)
endif()
foreach(file ${files})
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
# Only public headers: no unit's *Internal.h, and all installed headers compile against the
# installed tree alone, so none includes one that stayed behind.
file(GLOB_RECURSE internal RELATIVE ${prefix} ${prefix}/include/*Internal.h)
if(internal)
  message(FATAL_ERROR "internal headers installed: ${internal}")
endif()
file(GLOB_RECURSE headers RELATIVE ${prefix}/include/plexaro ${prefix}/include/plexaro/*.h)
set(all_headers "")
foreach(header ${headers})
  string(APPEND all_headers "#include \"${header}\"\n")
endforeach()
file(WRITE ${WORK_DIR}/all_headers.cpp "${all_headers}")
run(${CXX} -std=c++20 -fsyntax-only -I${prefix}/include/plexaro ${WORK_DIR}/all_headers.cpp)

file(READ ${prefix}/bin/${ALIAS_FILE} aliases)
if(NOT aliases MATCHES "Database=${prefix}/share/plexaro/samples/shop.db")
  message(FATAL_ERROR "the installed alias file does not name the installed samples:\n${aliases}")
endif()

# Against the CMake package.
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/install/client -B ${WORK_DIR}/client -G Ninja
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS=${sanitize}")
run(${CMAKE_COMMAND} --build ${WORK_DIR}/client)
run(${WORK_DIR}/client/plexaro_client ${prefix}/bin/${ALIAS_FILE} "Sample Shop" "Order Lines")
if(NOT last_output MATCHES "rows: [1-9][0-9][0-9][0-9]+")
  message(FATAL_ERROR "unexpected output of the client built with find_package:\n${last_output}")
endif()
set(cmake_output "${last_output}")

# Against the pkg-config file, with a plain compiler command.
set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
run(pkg-config --cflags --libs plexaro)
string(STRIP "${last_output}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
run(${CXX} ${SOURCE_DIR}/tests/install/client/main.cpp -o ${WORK_DIR}/client_pc ${flags} ${sanitize} -Wl,-rpath,${prefix}/lib)
run(${WORK_DIR}/client_pc ${prefix}/bin/${ALIAS_FILE} "Bibliothèque" "Books")
if(NOT last_output MATCHES "rows: 300\n")
  message(FATAL_ERROR "unexpected output of the client built with pkg-config:\n${last_output}")
endif()
message(STATUS "find_package client:\n${cmake_output}pkg-config client:\n${last_output}")
file(REMOVE_RECURSE ${WORK_DIR})
