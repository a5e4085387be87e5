# Run by CPack on the staged files of the release package, before they are zipped:
# writes SHA256SUMS, in the format sha256sum -c reads, with each file by its path
# in the package.
cmake_minimum_required(VERSION 3.25)

set(staged ${CPACK_TEMPORARY_INSTALL_DIRECTORY})
if(NOT IS_DIRECTORY "${staged}")
  message(FATAL_ERROR "release staging: no staged folder '${staged}'")
endif()
file(GLOB_RECURSE files RELATIVE ${staged} ${staged}/*)
list(SORT files)
set(sums "")
foreach(f IN LISTS files)
  file(SHA256 ${staged}/${f} hash)
  string(APPEND sums "${hash}  ${f}\n")
endforeach()
file(WRITE ${staged}/SHA256SUMS "${sums}")
