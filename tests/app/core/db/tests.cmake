set(dir ${CMAKE_CURRENT_LIST_DIR})

add_executable(db_crash_probe ${dir}/db_crash_probe.cpp)
target_link_libraries(db_crash_probe PRIVATE quillon-app)
set_target_properties(db_crash_probe PROPERTIES AUTOMOC OFF)
quillon_strict(db_crash_probe)

quillon_add_test(db_test LABEL profiles SOURCES
  ${dir}/db_fixture.hpp
  ${dir}/db_test.cpp
  ${dir}/db_migration_test.cpp
  ${dir}/type_converters_test.cpp)
add_dependencies(db_test db_crash_probe)
