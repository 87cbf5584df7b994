# version_test.cmake - genv's one version (project() in CMakeLists.txt) is the version
# everything says: the header's GENV_VERSION macros, genv.pc and genv-static.pc, the
# CMake package's version file, libgenv.so's soname (the major version), genv-run's,
# genv-grade's and genv-web's --version, the Windows package's README.txt, and the
# latest release of CHANGELOG.md (which has an Unreleased section above it).
#
#   cmake -DVERSION=X.Y.Z -DSOURCE=<source dir> -DBUILD=<build dir> -DLIBRARY=<libgenv.so>
#         -DOBJDUMP=<objdump> -DTOOLS=<genv-run;genv-grade> -P version_test.cmake
#
# SPDX-License-Identifier: Zlib
set(failures 0)
macro(fail)
  message(SEND_ERROR "version_test: " ${ARGN})
  math(EXPR failures "${failures} + 1")
endmacro()

string(REPLACE "." ";" parts "${VERSION}")
list(GET parts 0 major)
list(GET parts 1 minor)
list(GET parts 2 patch)

# The header: each macro as the version's part, the string whole.
file(READ ${SOURCE}/genv/include/graphics.hpp header)
foreach(part MAJOR:${major} MINOR:${minor} PATCH:${patch} STRING:"${VERSION}")
  string(REPLACE ":" ";" part "${part}")
  list(GET part 0 name)
  list(GET part 1 want)
  if(NOT header MATCHES "#define GENV_VERSION_${name} ([^\n]*)\n")
    fail("graphics.hpp has no GENV_VERSION_${name}")
  elseif(NOT CMAKE_MATCH_1 STREQUAL want)
    fail("graphics.hpp's GENV_VERSION_${name} is ${CMAKE_MATCH_1}, project() says ${want}")
  endif()
endforeach()

# The pkg-config modules.
foreach(module genv genv-static)
  file(STRINGS ${BUILD}/${module}.pc line REGEX "^Version:")
  if(NOT line STREQUAL "Version: ${VERSION}")
    fail("${module}.pc says '${line}', project() ${VERSION}")
  endif()
endforeach()

# The CMake package takes this version and any later one of the same major version.
set(PACKAGE_FIND_VERSION ${VERSION})
set(PACKAGE_FIND_VERSION_MAJOR ${major})
include(${BUILD}/genvConfigVersion.cmake)
if(NOT PACKAGE_VERSION STREQUAL VERSION OR NOT PACKAGE_VERSION_EXACT)
  fail("genvConfigVersion.cmake is ${PACKAGE_VERSION}, project() ${VERSION}")
endif()

# The soname follows the ABI: libgenv.so.MAJOR.
execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT dynamic MATCHES "SONAME +([^\n]*)\n")
  fail("no soname in ${LIBRARY}")
elseif(NOT CMAKE_MATCH_1 STREQUAL "libgenv.so.${major}")
  fail("the soname is ${CMAKE_MATCH_1}, the major version ${major}")
endif()

# The tools say it.
foreach(tool IN LISTS TOOLS)
  get_filename_component(name ${tool} NAME_WE)
  execute_process(COMMAND ${tool} --version OUTPUT_VARIABLE said RESULT_VARIABLE status
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0 OR NOT said STREQUAL "${name} ${VERSION}")
    fail("${name} --version printed '${said}' (status ${status}), not '${name} ${VERSION}'")
  endif()
endforeach()

# The files configured elsewhere (the web kit's genv-web, the Windows package's
# README.txt) take project()'s version: their templates name it.
foreach(template cmake/web/genv-web.sh.in cmake/windows/README.txt.in)
  file(READ ${SOURCE}/${template} text)
  string(FIND "${text}" "@PROJECT_VERSION@" at)
  if(at LESS 0)
    fail("${template} does not say @PROJECT_VERSION@")
  endif()
endforeach()

# The guide's Windows chapter names the package's folder, which carries the version.
file(READ ${SOURCE}/docs/guide.md guide)
string(REGEX MATCHALL "genv-[0-9]+\\.[0-9]+\\.[0-9]+-windows-x86_64" folders "${guide}")
foreach(folder IN LISTS folders)
  if(NOT folder STREQUAL "genv-${VERSION}-windows-x86_64")
    fail("docs/guide.md names the Windows folder ${folder}, not genv-${VERSION}-windows-x86_64")
  endif()
endforeach()

# The changelog: Unreleased first, then the latest release, which is this version.
file(STRINGS ${SOURCE}/CHANGELOG.md headings REGEX "^## ")
list(LENGTH headings count)
if(count LESS 2)
  fail("CHANGELOG.md has not an Unreleased section and a release")
else()
  list(GET headings 0 first)
  list(GET headings 1 latest)
  if(NOT first STREQUAL "## [Unreleased]")
    fail("CHANGELOG.md's first section is '${first}', not '## [Unreleased]'")
  endif()
  if(NOT latest MATCHES "^## \\[${VERSION}\\] - [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
    fail("CHANGELOG.md's latest release is '${latest}', project() says ${VERSION} (## [X.Y.Z] - YYYY-MM-DD)")
  endif()
endif()

if(failures GREATER 0)
  message(FATAL_ERROR "version_test: ${failures} disagreement(s)")
endif()
message(STATUS "version_test: ${VERSION} everywhere")
