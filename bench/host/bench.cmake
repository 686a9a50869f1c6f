quillon_add_bench(host_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/host_bench.cpp LIBS quillon-host LOADS_APP)
add_dependencies(host_bench quillon)
