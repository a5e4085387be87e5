# cmake -DWINE=wine -DPREFIX=dir -DWINE_ENV="VAR=value;..." -P InitWinePrefix.cmake
# Creates the Wine prefix once; later runs find it ready and return at once.
if(EXISTS ${PREFIX}/system.reg)
  return()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${WINE_ENV} ${WINE} wineboot --init
                RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT EXISTS ${PREFIX}/system.reg)
  message(FATAL_ERROR "could not create the Wine prefix ${PREFIX} (wineboot: ${result})")
endif()
message(STATUS "Wine prefix ready: ${PREFIX}")
