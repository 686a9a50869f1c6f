# Loads the engine core by file name and reaches it on a free loopback port.
quillon_add_bench(engine_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_bench.cpp
  LIBS quillon-core-harness)

# The library's start of the tunnel through the host program's channels, up
# to the host's status "Started".
quillon_add_bench(core_service_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/core_service_bench.cpp
  LIBS quillon-host quillon-core-harness)
add_dependencies(core_service_bench pelmark-core)
