# The start-up timer: runs `quillon` and a bare window side by side.
add_executable(bare_window ${CMAKE_CURRENT_LIST_DIR}/bare_window.cpp)
target_include_directories(bare_window PRIVATE ${CMAKE_SOURCE_DIR}/platform)
target_link_libraries(bare_window PRIVATE Qt6::Widgets quillon-proto)
quillon_strict(bare_window)

add_executable(startup_bench ${CMAKE_CURRENT_LIST_DIR}/startup_bench.cpp)
target_link_libraries(startup_bench PRIVATE quillon-bench-main)
quillon_strict(startup_bench)
add_dependencies(startup_bench quillon bare_window)
