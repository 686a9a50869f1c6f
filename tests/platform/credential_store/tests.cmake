# The credential store against a real keyring: a private D-Bus session with a
# throw-away, unlocked gnome-keyring (scripts/with-keyring); the in-memory store
# runs the same cases. One more run, without any session bus, checks that
# calls fail with a reason instead of hanging.
set(dir ${CMAKE_CURRENT_LIST_DIR})
add_executable(credential_store_test ${dir}/credential_store_test.cpp)
target_link_libraries(credential_store_test PRIVATE quillon-test-support quillon-credential-store)
quillon_strict(credential_store_test)
add_test(NAME credential_store_test
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-keyring $<TARGET_FILE:credential_store_test>
    --gtest_filter=-NoSessionBus*:KeyringRestart*:KeyringLocked*:KeyringStartedLocked*)
add_test(NAME credential_store_no_bus_test
  COMMAND $<TARGET_FILE:credential_store_test> --gtest_filter=NoSessionBus*)
set_tests_properties(credential_store_test credential_store_no_bus_test PROPERTIES
  LABELS engine TIMEOUT 300 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
set_property(TEST credential_store_no_bus_test APPEND PROPERTY
  ENVIRONMENT "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/quillon-bus")
# The keyring daemon restarted under a running store: the test starts, stops
# and starts it again itself in a session of its own.
add_test(NAME credential_store_restart_test
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-keyring --no-daemon $<TARGET_FILE:credential_store_test>
    --gtest_filter=KeyringRestart*)
set_tests_properties(credential_store_restart_test PROPERTIES
  LABELS engine TIMEOUT 300 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
# A keyring locked under a running store, in a session of its own, where no
# prompt to unlock it can open.
add_test(NAME credential_store_locked_test
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-keyring $<TARGET_FILE:credential_store_test>
    --gtest_filter=KeyringLocked*)
set_tests_properties(credential_store_locked_test PROPERTIES
  LABELS engine TIMEOUT 300 ENVIRONMENT "QT_QPA_PLATFORM=offscreen;DISPLAY=;WAYLAND_DISPLAY=")
# A keyring whose daemon comes up locked from its file: the test stops the
# daemon it started, and the bus starts it again, in a session of its own
# where no prompt to unlock it can open.
add_test(NAME credential_store_locked_at_start_test
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-keyring --no-daemon $<TARGET_FILE:credential_store_test>
    --gtest_filter=KeyringStartedLocked*)
set_tests_properties(credential_store_locked_at_start_test PROPERTIES
  LABELS engine TIMEOUT 300 ENVIRONMENT "QT_QPA_PLATFORM=offscreen;DISPLAY=;WAYLAND_DISPLAY=")
# Under the sanitisers, leaks are traced through GLib's frames, which the fast
# unwinder does not cross: the suppression of libsecret's unshown prompt
# names a frame inside it.
set_property(TEST credential_store_locked_test credential_store_locked_at_start_test APPEND PROPERTY
  ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0")
