# Our own code builds with warnings as errors; generated and third-party code does not.
function(quillon_strict target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)


endfunction()

# Precompiled headers. Most of a unit's front-end time goes into the same
# third-party headers (Qt, QCoro, nlohmann-json, GoogleTest), so each set is
# parsed once and every unit loads it. Only headers from the machine's
# packages go in: a change to our own code never rebuilds a set, and each of
# our files must still include what it uses, which a build with
# -DQUILLON_PCH=OFF -DQUILLON_UNITY=OFF checks.
option(QUILLON_PCH "Precompile the third-party headers that most units include" ON)

# ccache serves units that load a precompiled set only when told to overlook
# what such a set changes (ccache's manual). Said here, as the launcher's
# environment, because a CI machine has no ccache configuration of its own.
if(QUILLON_PCH AND CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache$")
  set(CMAKE_CXX_COMPILER_LAUNCHER
    env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

# The set of the application library, the host program and the platform
# services. Widgets are in because every screen includes them.
set(QUILLON_PCH_HEADERS
  <algorithm> <array> <chrono> <coroutine> <expected> <functional> <map> <memory> <mutex>
  <optional> <stdexcept> <string> <utility> <variant> <vector>
  <QByteArray> <QDir> <QFile> <QObject> <QPointer> <QString> <QStringList> <QTimer> <QUrl>
  <QVariant> <QWidget>
  <QCoroTask> <QCoroSignal>
  <nlohmann/json.hpp>)
set(QUILLON_PCH_LIBS
  Qt6::Core Qt6::Gui Qt6::Widgets QCoro6::Core nlohmann_json::nlohmann_json)

#   quillon_pch_set(NAME HEADERS ... LIBS ...)
# An object library that builds one set; LIBS give the include paths and the
# definitions the headers are parsed with. The compiler rejects a set whose
# definitions differ from a unit's (-Winvalid-pch, an error under -Werror).
function(quillon_pch_set name)
  cmake_parse_arguments(P "" "" "HEADERS;LIBS" ${ARGN})
  if(NOT QUILLON_PCH)
    return()
  endif()
  set(anchor ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  file(CONFIGURE OUTPUT ${anchor} CONTENT "// Builds the precompiled headers only.\n")
  add_library(${name} OBJECT ${anchor})
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  target_precompile_headers(${name} PRIVATE ${P_HEADERS})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
endfunction()

# Compiles every unit of `target` with the set built by `set`.
function(quillon_use_pch target set)
  if(QUILLON_PCH)
    target_precompile_headers(${target} REUSE_FROM ${set})
    # The unit that gathers the target's moc output is mostly empty; loading
    # the set would cost it a second for nothing.
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc)
      get_target_property(bin ${target} BINARY_DIR)
      set_source_files_properties(${bin}/${target}_autogen/mocs_compilation.cpp
        TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endif()
endfunction()

quillon_pch_set(quillon-pch HEADERS ${QUILLON_PCH_HEADERS} LIBS ${QUILLON_PCH_LIBS})

# Unity batches. A unit spends most of its time on the headers it shares with
# its neighbours; built in batches of up to eight files, the library and the
# test programs take less than half the compile time. A batch is one unit, so
# a name one file keeps to itself (an unnamed namespace, a file's alias) would
# be seen by the files after it: scripts/unity-batches puts two files in one
# batch only when neither names what the other keeps to itself, so each file
# reads the same in every build form. Before a target builds, a step reads its
# changed files again; when an edit lets two files of one batch meet, it fails
# the build and the next build lays the batches out anew.
option(QUILLON_UNITY "Build the app library and the test programs in batches of files" ON)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
function(quillon_unity target)
  if(NOT QUILLON_UNITY)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(files)
  foreach(source ${sources})
    if(source MATCHES "\\.cpp$")
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE file)
      list(APPEND files ${file})
    endif()
  endforeach()
  set(script ${PROJECT_SOURCE_DIR}/scripts/unity-batches)
  execute_process(COMMAND ${Python3_EXECUTABLE} ${script} --size 8 ${files}
    OUTPUT_VARIABLE lines COMMAND_ERROR_IS_FATAL ANY)
  set(layout ${CMAKE_CURRENT_BINARY_DIR}/${target}.batches)
  file(WRITE ${layout} "${lines}")
  string(REPLACE "\n" ";" lines "${lines}")
  foreach(line ${lines})
    if(line MATCHES "^(.*)\\|(batch[0-9]+)$")
      # A file in several programs keeps one batch name, which is then
      # another program's: there it is built alone.
      set_source_files_properties(${CMAKE_MATCH_1} TARGET_DIRECTORY ${target}
        PROPERTIES UNITY_GROUP ${target}_${CMAKE_MATCH_2})
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # The check touches the layout when it fails, which has CMake lay it out
  # again at the next build.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${layout} ${script})
  add_custom_command(OUTPUT ${layout}.checked
    COMMAND ${Python3_EXECUTABLE} ${script} --verify ${layout}
    COMMAND ${CMAKE_COMMAND} -E touch ${layout}.checked
    DEPENDS ${files} ${script}
    COMMENT "Checking that no two files of a batch of ${target} meet"
    VERBATIM)
  add_custom_target(${target}-batches DEPENDS ${layout}.checked)
  add_dependencies(${target} ${target}-batches)
  # A batch includes its files, so GCC takes their unnamed namespaces for
  # ones in a header, which the batch is not.
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
endfunction()
