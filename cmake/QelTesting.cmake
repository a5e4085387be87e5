# qel_add_test(NAME SOURCES a.cpp b.cpp LIBS lib...): a GoogleTest executable run by CTest.
add_library(qel_test_support INTERFACE)
target_include_directories(qel_test_support INTERFACE ${PROJECT_SOURCE_DIR})
target_link_libraries(qel_test_support INTERFACE qel_host)

function(qel_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE qel_test_support ${T_LIBS} GTest::gmock GTest::gtest_main qel_warnings)
  add_test(NAME ${name} COMMAND ${name})
  if(QEL_WINEPREFIX)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine_prefix)
  endif()
endfunction()

# Under Wine, a first test creates the build's Wine prefix (a minute on a fresh
# machine), so that the others do not spend their own time limit on it.
if(QEL_WINEPREFIX)
  add_test(NAME wine_prefix COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR})
  set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine_prefix TIMEOUT 600)
endif()

# qel_add_module_export_test(TARGET): checks that the module exports exactly the five
# entry points by their plain names and, on Windows, imports only system DLLs.
function(qel_add_module_export_test target)
  if(WIN32)
    if(CMAKE_OBJDUMP)
      set(tool ${CMAKE_OBJDUMP})
    else()
      find_program(tool NAMES objdump REQUIRED)
    endif()
    set(format pe)
  else()
    find_program(QEL_NM NAMES nm REQUIRED)
    set(tool ${QEL_NM})
    set(format elf)
  endif()
  add_test(NAME ${target}_exports
    COMMAND ${CMAKE_COMMAND} -DMODULE=$<TARGET_FILE:${target}> -DTOOL=${tool} -DFORMAT=${format}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/CheckModuleExports.cmake)
endfunction()
