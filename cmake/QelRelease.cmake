# The release package of the Windows module, made by CPack:
#
#   cmake --build --preset win32 --target package
#
# gives build/win32/au_plugin-<version>-win32.zip (and its .sha256 beside it), whose
# folder au_plugin-<version>-win32/ holds au_plugin.dll (without debug information),
# INSTALL.txt, the project's own licence and the licence notices of the run-time
# linked into the module, and SHA256SUMS. Two builds of one commit give the same bytes: no time stamps or build
# paths in the module (see the top-level CMakeLists.txt), and the ZIP is written
# again with sorted entries, one time and no owner (cmake/QelReleaseZip.cmake).

configure_file(${PROJECT_SOURCE_DIR}/release/INSTALL.txt.in ${CMAKE_BINARY_DIR}/release/INSTALL.txt @ONLY)

install(TARGETS au_plugin LIBRARY DESTINATION . COMPONENT release)
install(FILES ${CMAKE_BINARY_DIR}/release/INSTALL.txt DESTINATION . COMPONENT release)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION licenses RENAME au_plugin.txt COMPONENT release)
install(FILES ${PROJECT_SOURCE_DIR}/release/licenses/gcc-runtime.txt
              ${PROJECT_SOURCE_DIR}/release/licenses/mingw-w64-runtime.txt
        DESTINATION licenses COMPONENT release)

set(CPACK_PACKAGE_NAME au_plugin)
set(CPACK_PACKAGE_VENDOR "QEL")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "AU sound-format plug-in")
set(CPACK_PACKAGE_FILE_NAME au_plugin-${PROJECT_VERSION}-win32)
set(CPACK_GENERATOR ZIP)
# Only the release component: the project's other targets (and GoogleTest's) stay out.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};release;/")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/QelReleaseChecksums.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/QelReleaseZip.cmake)
# Read by the scripts: the source (for its last commit's time) and Python.
find_program(QEL_PYTHON NAMES python3 python)
set(CPACK_QEL_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_QEL_PYTHON ${QEL_PYTHON})
include(CPack)
