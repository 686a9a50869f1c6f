# The program while nobody looks, on the intro and on the signed-in home
# screen, shown and minimised, against the bare window serving gRPC, all on
# one virtual display.
add_executable(idle_bench ${CMAKE_CURRENT_LIST_DIR}/idle_bench.cpp)
target_link_libraries(idle_bench PRIVATE quillon-bench-main quillon-virtual-display
  quillon-account-service-process quillon-credential-store quillon-key-value-store)
quillon_strict(idle_bench)
add_dependencies(idle_bench quillon bare_window_grpc quillon-account-service)
