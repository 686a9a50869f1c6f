# The typed catalogue is generated from the English table, and one unit per
# further locale from that locale's table ("translations_<tag>"). The tables
# themselves are embedded as they are and read when their locale is first
# chosen.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(QUILLON_LOCALES_DIR ${PROJECT_SOURCE_DIR}/assets/locales)
set(QUILLON_GEN_DIR ${CMAKE_BINARY_DIR}/generated)
set(QUILLON_TRANSLATIONS_GENERATOR ${CMAKE_CURRENT_LIST_DIR}/generate_translations.py)
set(QUILLON_TRANSLATIONS_OUT
  ${QUILLON_GEN_DIR}/gen/translations.hpp
  ${QUILLON_GEN_DIR}/gen/translations.cpp)

add_custom_command(
  OUTPUT ${QUILLON_TRANSLATIONS_OUT}
  COMMAND Python3::Interpreter ${QUILLON_TRANSLATIONS_GENERATOR}
          --input ${QUILLON_LOCALES_DIR}/en.json --output-dir ${QUILLON_GEN_DIR}/gen
  DEPENDS ${QUILLON_TRANSLATIONS_GENERATOR} ${QUILLON_LOCALES_DIR}/en.json
  COMMENT "Generating the typed text catalogue"
  VERBATIM)

file(GLOB QUILLON_LOCALE_TABLES CONFIGURE_DEPENDS ${QUILLON_LOCALES_DIR}/*.json)
list(REMOVE_ITEM QUILLON_LOCALE_TABLES ${QUILLON_LOCALES_DIR}/en.json)
foreach(table ${QUILLON_LOCALE_TABLES})
  get_filename_component(tag ${table} NAME_WE)
  set(out ${QUILLON_GEN_DIR}/gen/translations_${tag}.hpp ${QUILLON_GEN_DIR}/gen/translations_${tag}.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND Python3::Interpreter ${QUILLON_TRANSLATIONS_GENERATOR}
            --input ${QUILLON_LOCALES_DIR}/en.json --locale-input ${table} --output-dir ${QUILLON_GEN_DIR}/gen
    DEPENDS ${QUILLON_TRANSLATIONS_GENERATOR} ${QUILLON_LOCALES_DIR}/en.json ${table}
    COMMENT "Generating the typed catalogue of ${tag}"
    VERBATIM)
  list(APPEND QUILLON_TRANSLATIONS_OUT ${out})
endforeach()

set_source_files_properties(${QUILLON_TRANSLATIONS_OUT} PROPERTIES GENERATED TRUE SKIP_AUTOGEN TRUE)
target_sources(quillon-app PRIVATE ${QUILLON_TRANSLATIONS_OUT})
target_include_directories(quillon-app PUBLIC ${QUILLON_GEN_DIR})

if(QUILLON_LOCALE_TABLES)
  qt_add_resources(quillon-app quillon_locale_tables
    PREFIX /locales
    BASE ${QUILLON_LOCALES_DIR}
    FILES ${QUILLON_LOCALE_TABLES})
endif()
