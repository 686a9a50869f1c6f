# The engine link, against the engine core stand-in loaded by file name.
set(dir ${CMAKE_CURRENT_LIST_DIR})
quillon_add_test(core_link_test LABEL engine
  SOURCES ${dir}/engine_fixture.hpp ${dir}/core_interface_test.cpp ${dir}/core_client_test.cpp
  LIBS quillon-core-harness)
add_dependencies(core_link_test pelmark-core)

# The engine's fixed port; tests on it take turns.
quillon_add_test(core_link_port_test LABEL engine
  SOURCES ${dir}/engine_fixture.hpp ${dir}/core_link_port_test.cpp
  LIBS quillon-core-harness
  PROPERTIES RESOURCE_LOCK core_port)
add_dependencies(core_link_port_test pelmark-core)

# The tunnel configuration's preparation: pure functions of their input.
quillon_add_test(mac_tunnel_config_test LABEL engine
  SOURCES ${dir}/mac_tunnel_config_test.cpp)

# The core service between the engine core stand-in, on a free port, and the
# host program's channels, with the simulated tunnel behind them.
quillon_add_test(core_service_test LABEL engine
  SOURCES ${dir}/core_service_fixture.hpp ${dir}/core_service_fixture.cpp
    ${dir}/core_service_test.cpp ${dir}/tunnel_start_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/host/host_harness.hpp ${CMAKE_SOURCE_DIR}/tests/host/host_harness.cpp
  LIBS quillon-host quillon-core-harness)
add_dependencies(core_service_test pelmark-core)

# The app library opens its heavy dependencies when it first uses them.
add_test(NAME app_library_defers_heavy_libraries
  COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:quillon-app-module> -P ${dir}/deferred_libraries.cmake)
set_tests_properties(app_library_defers_heavy_libraries PROPERTIES LABELS engine)
