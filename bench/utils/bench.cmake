quillon_add_bench(validators_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/validators_bench.cpp)
