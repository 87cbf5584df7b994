# license_test.cmake - every source file of the tree says its license in its banner:
# a line "SPDX-License-Identifier: Zlib" among its first 40 lines (LICENSE has the text).
#
#   cmake -DSOURCE=<the source tree> -P license_test.cmake
#
# Sources are C and C++ files, JavaScript, CMake files, shell scripts and the scripts/
# folder; the guide's small examples (docs/reference/) are shown whole in the guide and
# left out, as are build trees and node_modules.
#
# SPDX-License-Identifier: Zlib
file(GLOB_RECURSE candidates RELATIVE ${SOURCE} LIST_DIRECTORIES false
     ${SOURCE}/*.cpp ${SOURCE}/*.hpp ${SOURCE}/*.c ${SOURCE}/*.inc ${SOURCE}/*.js ${SOURCE}/*.mjs
     ${SOURCE}/*.cmake ${SOURCE}/*.cmake.in ${SOURCE}/*.sh ${SOURCE}/*.sh.in ${SOURCE}/CMakeLists.txt
     ${SOURCE}/Makefile ${SOURCE}/scripts/*)
set(missing "")
set(count 0)
foreach(file IN LISTS candidates)
  if(file MATCHES "^(build[^/]*|tests/web/node_modules|docs/reference|\\.git)/")
    continue()
  endif()
  math(EXPR count "${count} + 1")
  file(STRINGS ${SOURCE}/${file} head LIMIT_COUNT 40)
  string(FIND "${head}" "SPDX-License-Identifier: Zlib" at)
  if(at LESS 0)
    list(APPEND missing ${file})
  endif()
endforeach()
if(missing)
  list(JOIN missing "\n  " names)
  message(FATAL_ERROR "no SPDX-License-Identifier: Zlib line in the banner of:\n  ${names}")
endif()
message(STATUS "license_test: ${count} sources, each with its license line")
