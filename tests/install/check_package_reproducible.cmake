# cmake -DSOURCE_DIR=dir -DWORK=dir -DGENERATOR=Ninja -DBUILD_TYPE=type -DC_FLAGS=... -DCXX_FLAGS=...
#       -DCPACK=cpack -DPACKAGE=first.deb -DEPOCH=seconds -P check_package_reproducible.cmake
# Builds the program and its module a second time, from a copy of their sources in
# another folder into another build folder, makes the Debian package there with the
# same time, and checks that it is byte for byte the first build's. Only what the
# package is built from is copied, and the second build has no tests.
cmake_minimum_required(VERSION 3.25)

set(CHECK_NAME "reproducible package")
include(${CMAKE_CURRENT_LIST_DIR}/../support/second_build.cmake)

start_second_build()
file(COPY ${SOURCE_DIR}/CMakeLists.txt ${SOURCE_DIR}/cmake ${SOURCE_DIR}/host ${SOURCE_DIR}/frame ${SOURCE_DIR}/au
          ${SOURCE_DIR}/ulaw ${SOURCE_DIR}/release ${SOURCE_DIR}/minihost ${SOURCE_DIR}/cli ${SOURCE_DIR}/README.md
     DESTINATION ${src})
foreach(file LICENSE CHANGELOG.md)
  if(EXISTS ${SOURCE_DIR}/${file})
    file(COPY ${SOURCE_DIR}/${file} DESTINATION ${src})
  endif()
endforeach()

run("configuring the second build"
    ${CMAKE_COMMAND} -S ${src} -B ${bin} -G ${GENERATOR} -DCMAKE_BUILD_TYPE=${BUILD_TYPE} "-DCMAKE_C_FLAGS=${C_FLAGS}"
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" -DBUILD_TESTING=OFF)
run("building the second program and module" ${CMAKE_COMMAND} --build ${bin} --parallel 4)
run("packaging the second build"
    ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${EPOCH} ${CPACK} --config ${bin}/CPackConfig.cmake -B ${WORK}/package)

get_filename_component(name ${PACKAGE} NAME)
if(NOT EXISTS ${WORK}/package/${name})
  fail("the second build made no ${name}")
endif()
file(SHA256 ${PACKAGE} first)
file(SHA256 ${WORK}/package/${name} second)
if(NOT first STREQUAL second)
  fail("${name} differs: ${first} in the first build, ${second} in the second (${WORK}/package/${name})")
endif()
message(STATUS "${name} is the same in both builds")
