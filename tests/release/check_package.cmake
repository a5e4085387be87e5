# cmake -DCPACK=cpack -DCONFIG=CPackConfig.cmake -DSOURCE_DIR=dir -DWORK=dir -DEPOCH=seconds -DVERSION=x.y.z
#       -DOBJDUMP=objdump -DEXPORT_CHECK=CheckModuleExports.cmake -P check_package.cmake
# Makes the release package into WORK and checks what it holds: exactly the module,
# the install note, the project's licence (the source's LICENSE), the run-time's
# licence notices and SHA256SUMS, in sorted order; every
# checksum right; the module exporting the five entry points, importing only system
# DLLs and carrying no debug information.
cmake_minimum_required(VERSION 3.25)

function(fail)
  string(JOIN "" text ${ARGN})
  message(FATAL_ERROR "release package: ${text}")
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${EPOCH} ${CPACK} --config ${CONFIG} -B ${WORK}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  fail("cpack failed:\n${out}")
endif()

set(top au_plugin-${VERSION}-win32)
set(zip ${WORK}/${top}.zip)
if(NOT EXISTS ${zip})
  fail("no ${top}.zip made:\n${out}")
endif()

# The checksum file beside the ZIP.
file(SHA256 ${zip} zip_hash)
file(READ ${zip}.sha256 zip_sum)
if(NOT zip_sum MATCHES "^${zip_hash}  ${top}.zip\n?$")
  fail("${top}.zip.sha256 holds '${zip_sum}', not the ZIP's checksum ${zip_hash}")
endif()

# The entries, in the ZIP's own order.
set(expected ${top}/INSTALL.txt ${top}/SHA256SUMS ${top}/au_plugin.dll ${top}/licenses/au_plugin.txt
             ${top}/licenses/gcc-runtime.txt ${top}/licenses/mingw-w64-runtime.txt)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${zip} OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  fail("cannot list ${zip}")
endif()
string(STRIP "${listing}" listing)
string(REPLACE "\n" ";" entries "${listing}")
if(NOT entries STREQUAL expected)
  fail("entries [${entries}], expected in this order [${expected}]")
endif()

set(unpacked ${WORK}/unpacked)
file(MAKE_DIRECTORY ${unpacked})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${zip} WORKING_DIRECTORY ${unpacked} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  fail("cannot unpack ${zip}")
endif()
set(root ${unpacked}/${top})

# SHA256SUMS: one right line for every other file, and nothing else.
file(STRINGS ${root}/SHA256SUMS lines)
set(summed "")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^([0-9a-f]+)  (.+)$")
    fail("SHA256SUMS line '${line}' is not 'hash  name'")
  endif()
  set(hash ${CMAKE_MATCH_1})
  set(name ${CMAKE_MATCH_2})
  if(NOT EXISTS ${root}/${name})
    fail("SHA256SUMS names ${name}, which the package does not hold")
  endif()
  file(SHA256 ${root}/${name} actual)
  if(NOT hash STREQUAL actual)
    fail("SHA256SUMS gives ${hash} for ${name}, which has ${actual}")
  endif()
  list(APPEND summed ${top}/${name})
endforeach()
set(others ${expected})
list(REMOVE_ITEM others ${top}/SHA256SUMS)
if(NOT summed STREQUAL others)
  fail("SHA256SUMS covers [${summed}], not [${others}]")
endif()

file(READ ${root}/licenses/au_plugin.txt packaged_licence)
file(READ ${SOURCE_DIR}/LICENSE source_licence)
if(NOT packaged_licence STREQUAL source_licence)
  fail("licenses/au_plugin.txt is not the source's LICENSE")
endif()

file(READ ${root}/INSTALL.txt note)
if(NOT note MATCHES "au_plugin\\.dll" OR NOT note MATCHES "${VERSION}")
  fail("INSTALL.txt does not name au_plugin.dll and version ${VERSION}")
endif()

# The module as shipped: its five exports and system imports, and stripped.
set(dll ${root}/au_plugin.dll)
execute_process(COMMAND ${CMAKE_COMMAND} -DMODULE=${dll} -DTOOL=${OBJDUMP} -DFORMAT=pe -P ${EXPORT_CHECK}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  fail("the packaged module fails the export check:\n${out}")
endif()
execute_process(COMMAND ${OBJDUMP} -h ${dll} OUTPUT_VARIABLE sections RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT sections MATCHES "\\.rsrc")
  fail("the packaged module has no version resource section")
endif()
if(sections MATCHES "\\.debug_")
  fail("the packaged module carries debug information")
endif()
message(STATUS "${top}.zip: ${entries}")
