# The Debian package of minihost, made by CPack from the install rules of
# cmake/QelInstall.cmake:
#
#   cmake --build --preset native --target package
#
# gives build/native/minihost_<version>_<arch>.deb, installed under /usr. Its Depends
# are what dpkg-shlibdeps finds the program and the module linked with, and the
# libraries the program loads on first need (libsndfile, libsoxr), which no link shows,
# named from the sonames the loader asks for. Two builds of one commit give the same
# bytes: no build paths in the binaries, every file given one time
# (cmake/QelDebianEpoch.cmake) and the mode the install rules set.

# "libsndfile.so.1" is in the package libsndfile1, "libfoo2.so.0" in libfoo2-0: the
# naming rule of Debian's library packages.
function(qel_debian_package_of out soname)
  if(NOT soname MATCHES "^(.+)\\.so\\.([0-9]+)$")
    message(FATAL_ERROR "Debian package: no package name for ${soname}")
  endif()
  set(name ${CMAKE_MATCH_1})
  set(version ${CMAKE_MATCH_2})
  if(name MATCHES "[0-9]$")
    set(name ${name}-)
  endif()
  string(TOLOWER ${name}${version} package)
  string(REPLACE "_" "-" package ${package})
  set(${out} ${package} PARENT_SCOPE)
endfunction()

set(qel_loaded_packages)
foreach(soname IN LISTS MINIHOST_LOADED_LIBRARIES)
  qel_debian_package_of(package ${soname})
  list(APPEND qel_loaded_packages ${package})
endforeach()
list(JOIN qel_loaded_packages ", " qel_loaded_depends)

# The copyright file Debian asks for, in its machine-readable form: the MIT licence
# of LICENSE, and the run-time parts linked in with their notice.
set(qel_copyright_holder "The minihost and AU plug-in authors")
set(qel_licence_text " The text is in LICENSE, beside README.md.")
if(EXISTS ${PROJECT_SOURCE_DIR}/LICENSE)
  file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE qel_licence_lines)
  set(qel_licence_text "")
  set(qel_after_copyright OFF)
  foreach(line IN LISTS qel_licence_lines)
    if(line MATCHES "^Copyright \\([cC]\\) (.+)$")
      set(qel_copyright_holder ${CMAKE_MATCH_1})
      set(qel_after_copyright ON)
    elseif(qel_after_copyright)
      if(line STREQUAL "")
        string(APPEND qel_licence_text " .\n")
      else()
        string(APPEND qel_licence_text " ${line}\n")
      endif()
    endif()
  endforeach()
  string(REGEX REPLACE "^ \\.\n" "" qel_licence_text "${qel_licence_text}")
  string(REGEX REPLACE "\n$" "" qel_licence_text "${qel_licence_text}")
endif()
set(QEL_DEBIAN_COPYRIGHT_HOLDER "${qel_copyright_holder}")
set(QEL_DEBIAN_LICENCE_TEXT "${qel_licence_text}")
configure_file(${PROJECT_SOURCE_DIR}/release/debian-copyright.in ${CMAKE_BINARY_DIR}/release/copyright @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/release/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/minihost
        COMPONENT minihost)

set(QEL_DEBIAN_MAINTAINER "The minihost and AU plug-in authors <minihost@qel.example.org>")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME minihost)
set(CPACK_PACKAGE_VENDOR "QEL")
set(CPACK_PACKAGE_CONTACT "${QEL_DEBIAN_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "AU sound files through the AU plug-in, from the command line")
set(CPACK_PACKAGE_DESCRIPTION
    "minihost loads the AU sound-format plug-in module on a stand-in host and\n"
    "runs it from the command line: it shows the header of AU files (info),\n"
    "decodes them into WAV files or raw bytes (import) and writes sound files\n"
    "as AU files (export).")
list(JOIN CPACK_PACKAGE_DESCRIPTION "" CPACK_PACKAGE_DESCRIPTION)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};minihost;/")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps is run by a script of the package's own (cmake/QelDebianDepends.cmake),
# not by CPack: CPack's run of it also adds ldconfig to the maintainer scripts for any
# shared object under /usr/lib, and the module is no shared library of the system's,
# but the program's own, in a private folder.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${qel_loaded_depends}")
set(CPACK_QEL_ELF_FILES ${CMAKE_INSTALL_BINDIR}/minihost ${MINIHOST_MODULE_INSTALL_DIR}/au_plugin.so)
find_program(QEL_DPKG_SHLIBDEPS dpkg-shlibdeps REQUIRED)
set(CPACK_QEL_DPKG_SHLIBDEPS ${QEL_DPKG_SHLIBDEPS})
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_QEL_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/QelDebianEpoch.cmake)
# The changelog Debian asks of a package, dated with the package's time, is written
# into the package's files at packaging time.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/QelDebianChangelog.cmake
                            ${PROJECT_SOURCE_DIR}/cmake/QelDebianDepends.cmake
                            ${PROJECT_SOURCE_DIR}/cmake/QelDebianLintian.cmake)
find_program(QEL_OBJCOPY NAMES ${CMAKE_OBJCOPY} objcopy REQUIRED)
set(CPACK_QEL_OBJCOPY ${QEL_OBJCOPY})
set(CPACK_QEL_MODULE_FILE usr/${MINIHOST_MODULE_INSTALL_DIR}/au_plugin.so)
set(CPACK_QEL_VERSION ${PROJECT_VERSION})
set(CPACK_QEL_MAINTAINER "${QEL_DEBIAN_MAINTAINER}")
set(CPACK_QEL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/minihost)
find_program(QEL_GZIP gzip REQUIRED)
set(CPACK_QEL_GZIP ${QEL_GZIP})
include(CPack)
