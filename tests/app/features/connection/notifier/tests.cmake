# The connection state, its "up" flag and the option-change reaction, over a
# scripted repository.
quillon_add_test(connection_notifier_test LABEL connection LIBS quillon-credential-store SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/connection_notifier_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/option_change_test.cpp)
