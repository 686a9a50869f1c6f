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
# its neighbours; built in batches of eight files, the library and the test
# programs take less than half the compile time. Names a file keeps to itself
# (unnamed namespaces, file aliases) must then differ between neighbours.
option(QUILLON_UNITY "Build the app library and the test programs in batches of files" ON)
function(quillon_unity target)
  if(QUILLON_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    # A batch includes its files, so GCC takes their unnamed namespaces for
    # ones in a header, which the batch is not.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()
