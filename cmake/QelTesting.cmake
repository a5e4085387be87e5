# qel_add_test(NAME SOURCES a.cpp b.cpp LIBS lib...): a GoogleTest executable run by CTest.
add_library(qel_test_support INTERFACE)
target_include_directories(qel_test_support INTERFACE ${PROJECT_SOURCE_DIR})
target_link_libraries(qel_test_support INTERFACE qel_host)

function(qel_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE qel_test_support ${T_LIBS} GTest::gmock GTest::gtest_main qel_warnings)
  add_test(NAME ${name} COMMAND ${name})
endfunction()
