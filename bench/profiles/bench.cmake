quillon_add_bench(profiles_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/profiles_bench.cpp)
quillon_add_bench(subscription_parse_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/subscription_parse_bench.cpp)
