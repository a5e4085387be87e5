# cmake -DSOURCE_DIR=dir -DWORK=dir -DGENERATOR=Ninja -DTOOLCHAIN=file -DBUILD_TYPE=type
#       -DC_FLAGS=... -DCXX_FLAGS=... -DMODULE=au_plugin.dll -DPACKAGE=zip -DCPACK=cpack
#       -DEPOCH=seconds -P check_reproducible.cmake
# Builds the module a second time, from a copy of its sources in another folder into
# another build folder, makes the release package there, and checks that module and
# ZIP are byte for byte those of the first build. Only what the module is built from
# is copied, and only the module and the package are built.
cmake_minimum_required(VERSION 3.25)

set(CHECK_NAME "reproducible build")
include(${CMAKE_CURRENT_LIST_DIR}/../support/second_build.cmake)

start_second_build()
file(COPY ${SOURCE_DIR}/CMakeLists.txt ${SOURCE_DIR}/LICENSE ${SOURCE_DIR}/cmake ${SOURCE_DIR}/host ${SOURCE_DIR}/frame ${SOURCE_DIR}/au
          ${SOURCE_DIR}/ulaw ${SOURCE_DIR}/release
     DESTINATION ${src})

# The toolchain file of the copy, where the first build's lies in its source.
set(toolchain "")
if(TOOLCHAIN)
  file(RELATIVE_PATH relative ${SOURCE_DIR} ${TOOLCHAIN})
  if(relative MATCHES "^\\.\\.")
    set(toolchain -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
  else()
    set(toolchain -DCMAKE_TOOLCHAIN_FILE=${src}/${relative})
  endif()
endif()

run("configuring the second build"
    ${CMAKE_COMMAND} -S ${src} -B ${bin} -G ${GENERATOR} ${toolchain} -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
    "-DCMAKE_C_FLAGS=${C_FLAGS}" "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" -DBUILD_TESTING=OFF)
run("building the second module" ${CMAKE_COMMAND} --build ${bin} --target au_plugin)

get_filename_component(name ${MODULE} NAME)
file(SHA256 ${MODULE} first)
file(SHA256 ${bin}/${name} second)
if(NOT first STREQUAL second)
  fail("${name} differs: ${first} in the first build, ${second} in the second (${bin}/${name})")
endif()

if(PACKAGE)
  run("packaging the second build"
      ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${EPOCH} ${CPACK} --config ${bin}/CPackConfig.cmake -B ${WORK}/package)
  get_filename_component(zip ${PACKAGE} NAME)
  file(SHA256 ${PACKAGE} first)
  file(SHA256 ${WORK}/package/${zip} second)
  if(NOT first STREQUAL second)
    fail("${zip} differs: ${first} in the first build, ${second} in the second")
  endif()
endif()
message(STATUS "${name} and its package are the same in both builds")
