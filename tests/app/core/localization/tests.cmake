quillon_add_test(catalogue_test LABEL catalogue SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/translations_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/locale_table_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/plural_rules_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/locale_choice_test.cpp)
target_compile_definitions(catalogue_test PRIVATE QUILLON_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")

quillon_add_test(locales_test LABEL locales SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/further_locales_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/toolkit_locale_test.cpp)
target_compile_definitions(locales_test PRIVATE QUILLON_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
