# The program while nobody looks, shown and minimised, against the bare
# window serving gRPC, both on one virtual display.
add_executable(idle_bench ${CMAKE_CURRENT_LIST_DIR}/idle_bench.cpp)
target_link_libraries(idle_bench PRIVATE quillon-bench-main quillon-virtual-display)
quillon_strict(idle_bench)
add_dependencies(idle_bench quillon bare_window_grpc)
