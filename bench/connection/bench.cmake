# One connect on the main road, on the same rig as the end-to-end test.
quillon_add_bench(connection_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/connection_bench.cpp
  LIBS quillon-e2e-rig)
