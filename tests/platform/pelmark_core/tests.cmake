# The engine core stand-in, loaded by file name and reached over gRPC.
set(dir ${CMAKE_CURRENT_LIST_DIR})
add_library(quillon-core-harness STATIC ${dir}/core_harness.hpp ${dir}/core_harness.cpp
  ${dir}/impostor_engine.hpp ${dir}/impostor_engine.cpp)
target_include_directories(quillon-core-harness PUBLIC ${dir} ${CMAKE_SOURCE_DIR}/platform/pelmark_core)
target_link_libraries(quillon-core-harness PUBLIC quillon-proto Qt6::Core ${CMAKE_DL_LIBS})
set_target_properties(quillon-core-harness PROPERTIES AUTOMOC OFF)
quillon_strict(quillon-core-harness)
add_dependencies(quillon-core-harness pelmark-core)

add_executable(core_exit_probe ${dir}/core_exit_probe.cpp)
target_link_libraries(core_exit_probe PRIVATE quillon-core-harness)
set_target_properties(core_exit_probe PROPERTIES AUTOMOC OFF)
quillon_strict(core_exit_probe)

quillon_add_test(pelmark_core_test LABEL engine
  SOURCES ${dir}/pelmark_core_test.cpp
  LIBS quillon-core-harness nlohmann_json::nlohmann_json OpenSSL::Crypto)
add_dependencies(pelmark_core_test core_exit_probe)

# The app reaches the core on its fixed port; tests on that port take turns.
quillon_add_test(pelmark_core_port_test LABEL engine
  SOURCES ${dir}/pelmark_core_port_test.cpp
  LIBS quillon-core-harness
  PROPERTIES RESOURCE_LOCK core_port)
