quillon_add_test(host_test LABEL host SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/host_harness.hpp
  ${CMAKE_CURRENT_LIST_DIR}/host_harness.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tunnel_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/approval_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/launch_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/single_instance_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/desktop_entry_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scripts_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/local_account_service_test.cpp
  LIBS quillon-host)
target_compile_definitions(host_test PRIVATE QUILLON_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  QUILLON_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")

# The program runs its start-up, the engine core on its fixed port included.
quillon_add_test(host_process_test LABEL host SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/process_test.cpp
  PROPERTIES RESOURCE_LOCK core_port)
target_compile_definitions(host_process_test PRIVATE QUILLON_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
add_dependencies(host_process_test quillon)

# The deep-link hand-over between two program runs, with a stand-in library
# that records what the deep-link stream publishes.
add_library(deep-link-probe SHARED ${CMAKE_CURRENT_LIST_DIR}/deep_link_probe.cpp)
target_link_libraries(deep-link-probe PRIVATE quillon-app)
# Copied next to a copy of the program as its library; it finds the real
# library where it was built.
set_target_properties(deep-link-probe PROPERTIES BUILD_RPATH "${CMAKE_BINARY_DIR}/bin")
quillon_strict(deep-link-probe)
quillon_add_test(deep_link_process_test LABEL host SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/deep_link_process_test.cpp)
target_compile_definitions(deep_link_process_test PRIVATE QUILLON_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
add_dependencies(deep_link_process_test quillon deep-link-probe)

# Sign-in through a handed-over link with the real library, the local account
# service and a throw-away keyring (scripts/with-keyring).
if(NOT TARGET PkgConfig::HTTPLIB)
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET GLOBAL cpp-httplib)
endif()
# The account service as its own program, for tests that run the program.
add_library(quillon-account-service-process STATIC
  ${CMAKE_CURRENT_LIST_DIR}/account_service_process.hpp
  ${CMAKE_CURRENT_LIST_DIR}/account_service_process.cpp)
target_link_libraries(quillon-account-service-process PUBLIC quillon-test-support PRIVATE PkgConfig::HTTPLIB
  quillon-account-service-fixture)
target_compile_definitions(quillon-account-service-process PRIVATE QUILLON_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
quillon_strict(quillon-account-service-process)
add_dependencies(quillon-account-service-process quillon-account-service)
add_executable(sign_in_process_test ${CMAKE_CURRENT_LIST_DIR}/sign_in_process_test.cpp)
target_link_libraries(sign_in_process_test PRIVATE quillon-test-support quillon-app quillon-credential-store
  quillon-account-service-process)
quillon_strict(sign_in_process_test)
target_compile_definitions(sign_in_process_test PRIVATE QUILLON_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
add_dependencies(sign_in_process_test quillon quillon-account-service)
add_test(NAME sign_in_process_test
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-keyring $<TARGET_FILE:sign_in_process_test>)
set_tests_properties(sign_in_process_test PROPERTIES LABELS host TIMEOUT 300
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" RESOURCE_LOCK core_port)

# The program on a virtual X display of its own (Xvfb), driven as a desktop
# drives it: close requests of a window manager, the tray, pointer and keys;
# signed in with the local account service in a throw-away keyring.
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
# The desktop around a program; the idle benchmark uses it too.
add_library(quillon-virtual-display STATIC ${CMAKE_CURRENT_LIST_DIR}/virtual_display.hpp
  ${CMAKE_CURRENT_LIST_DIR}/virtual_display.cpp ${CMAKE_CURRENT_LIST_DIR}/program_on_display.hpp)
target_include_directories(quillon-virtual-display PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(quillon-virtual-display PUBLIC quillon-test-support PkgConfig::XCB)
quillon_strict(quillon-virtual-display)
# The close request and the tray (window_close_process_test), and the window
# under a window manager, openbox, that frames it (window_process_test).
foreach(test window_close_process_test window_process_test)
  add_executable(${test} ${CMAKE_CURRENT_LIST_DIR}/${test}.cpp)
  target_link_libraries(${test} PRIVATE quillon-virtual-display quillon-app
    quillon-credential-store quillon-key-value-store quillon-account-service-process)
  quillon_strict(${test})
  target_compile_definitions(${test} PRIVATE QUILLON_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    QUILLON_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
  add_dependencies(${test} quillon)
  add_test(NAME ${test} COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-keyring $<TARGET_FILE:${test}>)
  set_tests_properties(${test} PROPERTIES LABELS host TIMEOUT 300
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen" RESOURCE_LOCK core_port)
endforeach()

# After a reboot the program brings its user's account service up itself.
add_executable(account_service_start_process_test
  ${CMAKE_CURRENT_LIST_DIR}/account_service_start_process_test.cpp)
target_link_libraries(account_service_start_process_test PRIVATE quillon-virtual-display quillon-app
  quillon-credential-store quillon-key-value-store quillon-account-service-fixture)
quillon_strict(account_service_start_process_test)
target_compile_definitions(account_service_start_process_test PRIVATE
  QUILLON_BIN_DIR="${CMAKE_BINARY_DIR}/bin" QUILLON_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
add_dependencies(account_service_start_process_test quillon quillon-account-service)
add_test(NAME account_service_start_process_test
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-keyring $<TARGET_FILE:account_service_start_process_test>)
set_tests_properties(account_service_start_process_test PROPERTIES LABELS host TIMEOUT 300
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" RESOURCE_LOCK "core_port;account_port")

# Keys held on an X server of the test's own (Xvfb), repeated by the server
# itself, with the program's request for how it tells them.
add_executable(held_keys_test ${CMAKE_CURRENT_LIST_DIR}/held_keys_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../app/features/screen_fixture.hpp)
target_link_libraries(held_keys_test PRIVATE quillon-test-support quillon-host)
target_compile_definitions(held_keys_test PRIVATE QUILLON_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
quillon_strict(held_keys_test)
add_test(NAME held_keys_test COMMAND held_keys_test)
set_tests_properties(held_keys_test PROPERTIES LABELS host TIMEOUT 300
  ENVIRONMENT_MODIFICATION "GLIBC_TUNABLES=path_list_append:glibc.malloc.tcache_count=0")
