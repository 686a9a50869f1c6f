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
