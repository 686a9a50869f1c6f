quillon_add_test(preferences_test LABEL foundation SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/preferences_entry_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/preferences_notifier_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/preferences_migration_test.cpp)
