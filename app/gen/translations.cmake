# The typed catalogue is generated from the English table; the other locales'
# tables are embedded as they are and read when their locale is first chosen.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(QUILLON_LOCALES_DIR ${PROJECT_SOURCE_DIR}/assets/locales)
set(QUILLON_GEN_DIR ${CMAKE_BINARY_DIR}/generated)
set(QUILLON_TRANSLATIONS_OUT
  ${QUILLON_GEN_DIR}/gen/translations.hpp
  ${QUILLON_GEN_DIR}/gen/translations.cpp)

add_custom_command(
  OUTPUT ${QUILLON_TRANSLATIONS_OUT}
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/generate_translations.py
          --input ${QUILLON_LOCALES_DIR}/en.json --output-dir ${QUILLON_GEN_DIR}/gen
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/generate_translations.py ${QUILLON_LOCALES_DIR}/en.json
  COMMENT "Generating the typed text catalogue"
  VERBATIM)
set_source_files_properties(${QUILLON_TRANSLATIONS_OUT} PROPERTIES GENERATED TRUE SKIP_AUTOGEN TRUE)
target_sources(quillon-app PRIVATE ${QUILLON_TRANSLATIONS_OUT})
target_include_directories(quillon-app PUBLIC ${QUILLON_GEN_DIR})

file(GLOB QUILLON_LOCALE_TABLES CONFIGURE_DEPENDS ${QUILLON_LOCALES_DIR}/*.json)
list(REMOVE_ITEM QUILLON_LOCALE_TABLES ${QUILLON_LOCALES_DIR}/en.json)
if(QUILLON_LOCALE_TABLES)
  qt_add_resources(quillon-app quillon_locale_tables
    PREFIX /locales
    BASE ${QUILLON_LOCALES_DIR}
    FILES ${QUILLON_LOCALE_TABLES})
endif()
