# vt_add_gtest(<name> SOURCES <files...> LIBS <targets...>)
# One GoogleTest binary registered as one CTest test; VITRELLE_TEST_DATA points
# at tests/data and VITRELLE_BIN at the folder of the built products.
function(vt_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT
    "VITRELLE_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data;VITRELLE_BIN=${CMAKE_BINARY_DIR}/bin;VITRELLE_GUI=headless")
endfunction()
