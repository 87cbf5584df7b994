# GenvPackaging.cmake - installs genv as a CMake package (find_package(genv CONFIG) ->
# genv::genv and genv::genv_static, with a version file) and as two pkg-config modules:
#
#   genv.pc         the shared libgenv.so.1. Its link line works before or after the
#                   sources, also with a linker that drops unused libraries (--as-needed),
#                   and records the library's folder as the program's run path, so a
#                   program runs from any prefix without ldconfig or LD_LIBRARY_PATH.
#   genv-static.pc  libgenv.a, taken whole (--whole-archive) so that its place on the
#                   command line does not matter either; SDL and the text library (FreeType, or
#                   SDL_ttf with GENV_TEXT=sdl_ttf) follow it.
#
# The static library needs SDL and the text library at link time, so the CMake package finds
# them again through pkg-config.
#
# SPDX-License-Identifier: Zlib
include_guard(GLOBAL)
include(CMakePackageConfigHelpers)

set(GENV_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/genv
    CACHE STRING "Where genvConfig.cmake is installed, relative to the prefix")

# genv_install_config(): installs genvConfig.cmake, already made in the build folder,
# with a version file that takes any version of the same major version.
function(genv_install_config)
  write_basic_package_version_file(
    ${CMAKE_CURRENT_BINARY_DIR}/genvConfigVersion.cmake
    VERSION ${PROJECT_VERSION}
    COMPATIBILITY SameMajorVersion)
  install(FILES
    ${CMAKE_CURRENT_BINARY_DIR}/genvConfig.cmake
    ${CMAKE_CURRENT_BINARY_DIR}/genvConfigVersion.cmake
    DESTINATION ${GENV_INSTALL_CMAKEDIR})
endfunction()

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/windows/windows-package.cmake)
  return()
endif()

install(EXPORT genvTargets
  NAMESPACE genv::
  FILE genvTargets.cmake
  DESTINATION ${GENV_INSTALL_CMAKEDIR})

configure_package_config_file(
  ${CMAKE_CURRENT_LIST_DIR}/genvConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/genvConfig.cmake
  INSTALL_DESTINATION ${GENV_INSTALL_CMAKEDIR})
genv_install_config()

# genv.pc finds the prefix from its own place (${pcfiledir}), so an installed tree
# may move, and `cmake --install --prefix` works without reconfiguring.
file(RELATIVE_PATH genv_pc_to_prefix
  ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
file(RELATIVE_PATH genv_pc_libdir ${CMAKE_INSTALL_PREFIX} ${CMAKE_INSTALL_FULL_LIBDIR})
file(RELATIVE_PATH genv_pc_includedir ${CMAKE_INSTALL_PREFIX} ${CMAKE_INSTALL_FULL_INCLUDEDIR})
string(REGEX REPLACE "/$" "" genv_pc_to_prefix "${genv_pc_to_prefix}")
foreach(module genv genv-static)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${module}.pc.in ${CMAKE_CURRENT_BINARY_DIR}/${module}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${module}.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()
