# Loads the engine core by file name and reaches it on a free loopback port.
quillon_add_bench(engine_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_bench.cpp
  LIBS quillon-core-harness)
