# The start-up timer: runs `quillon` and a bare window side by side. The bare
# window is Qt alone; its served form adds a loopback gRPC server.
add_executable(bare_window ${CMAKE_CURRENT_LIST_DIR}/bare_window.cpp)
target_include_directories(bare_window PRIVATE ${CMAKE_SOURCE_DIR}/platform)
target_link_libraries(bare_window PRIVATE Qt6::Widgets)
quillon_strict(bare_window)

add_executable(bare_window_grpc ${CMAKE_CURRENT_LIST_DIR}/bare_window.cpp)
target_include_directories(bare_window_grpc PRIVATE ${CMAKE_SOURCE_DIR}/platform)
target_compile_definitions(bare_window_grpc PRIVATE QUILLON_BARE_GRPC)
target_link_libraries(bare_window_grpc PRIVATE Qt6::Widgets quillon-proto)
quillon_strict(bare_window_grpc)

# The floor: the served window doing the least of what the app's start-up
# asks of each library it loads.
pkg_check_modules(FLOOR_LIBS REQUIRED IMPORTED_TARGET libcurl libsecret-1)
add_executable(bare_window_floor ${CMAKE_CURRENT_LIST_DIR}/bare_window.cpp)
target_include_directories(bare_window_floor PRIVATE ${CMAKE_SOURCE_DIR}/platform)
target_compile_definitions(bare_window_floor PRIVATE QUILLON_BARE_GRPC QUILLON_BARE_FLOOR)
target_link_libraries(bare_window_floor PRIVATE Qt6::Widgets Qt6::Network Qt6::Svg quillon-proto
                      PkgConfig::FLOOR_LIBS OpenSSL::Crypto SQLite::SQLite3)
quillon_strict(bare_window_floor)

add_executable(startup_bench ${CMAKE_CURRENT_LIST_DIR}/startup_bench.cpp)
target_link_libraries(startup_bench PRIVATE quillon-bench-main)
quillon_strict(startup_bench)
add_dependencies(startup_bench quillon bare_window bare_window_grpc bare_window_floor)
