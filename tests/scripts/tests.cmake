# The tree's own checks, and tests of them on small trees of their own.
add_test(NAME scripts.SelfTest
  COMMAND ${Python3_EXECUTABLE} -m unittest -v scripts_test
  WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
set_tests_properties(scripts.SelfTest PROPERTIES LABELS foundation
  ENVIRONMENT "QUILLON_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
if(QUILLON_UNITY)
  add_test(NAME scripts.NoTwoFilesOfABatchMeet
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/unity-batches --check ${CMAKE_BINARY_DIR})
  set_tests_properties(scripts.NoTwoFilesOfABatchMeet PROPERTIES LABELS foundation)
endif()
