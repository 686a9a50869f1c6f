quillon_add_bench(profiles_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/profiles_bench.cpp)
quillon_add_bench(subscription_parse_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/subscription_parse_bench.cpp)

# A subscription refresh through the repository and the engine core, against
# a plain download; its memory is read by a probe in a fresh process.
add_library(quillon-refresh-rig STATIC ${CMAKE_CURRENT_LIST_DIR}/refresh_rig.cpp)
target_include_directories(quillon-refresh-rig PUBLIC ${CMAKE_CURRENT_LIST_DIR}
  ${CMAKE_SOURCE_DIR}/bench/support)
target_link_libraries(quillon-refresh-rig PUBLIC quillon-app quillon-core-link quillon-core-harness)
quillon_strict(quillon-refresh-rig)
add_executable(refresh_memory_probe ${CMAKE_CURRENT_LIST_DIR}/refresh_memory_probe.cpp)
target_link_libraries(refresh_memory_probe PRIVATE quillon-refresh-rig)
quillon_strict(refresh_memory_probe)
quillon_add_bench(subscription_refresh_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/subscription_refresh_bench.cpp LIBS quillon-refresh-rig)
add_dependencies(subscription_refresh_bench refresh_memory_probe pelmark-core)
