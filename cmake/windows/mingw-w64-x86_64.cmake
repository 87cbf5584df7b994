# mingw-w64-x86_64.cmake - a CMake toolchain file: 64-bit Windows programs built on
# Debian with MinGW-w64 (the posix threads variant), run under Wine.
#
#   cmake -S . -B build-windows/tree -DCMAKE_TOOLCHAIN_FILE=cmake/windows/mingw-w64-x86_64.cmake \
#         -DGENV_WINDOWS_DEPS=<prefix of the cross-built SDL 1.2 and FreeType>
#
# GENV_WINDOWS_DEPS (a cache variable, or the environment variable of that name) is
# the prefix scripts/build-windows-deps installs into; pkg-config then finds only what
# is there (sdl, freetype2), never the build machine's own libraries. Programs are
# linked statically (-static): the C++ and threads run-times, SDL and FreeType are
# inside each .exe, which runs on its own. CMAKE_CROSSCOMPILING_EMULATOR is
# scripts/wine-run, so `ctest` and try_run run the programs under Wine.
#
# Nothing here is specific to one test or program: any project can use this file (the
# Windows package has a copy in lib/cmake/genv/).
#
# SPDX-License-Identifier: Zlib
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(genv_mingw x86_64-w64-mingw32)
# The posix variant: GCC's std::thread, std::mutex and GoogleTest need its threads.
set(CMAKE_C_COMPILER ${genv_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${genv_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${genv_mingw}-windres)
set(CMAKE_AR ${genv_mingw}-ar CACHE FILEPATH "archiver")
set(CMAKE_RANLIB ${genv_mingw}-ranlib CACHE FILEPATH "archive indexer")

if(NOT GENV_WINDOWS_DEPS AND DEFINED ENV{GENV_WINDOWS_DEPS})
  set(GENV_WINDOWS_DEPS $ENV{GENV_WINDOWS_DEPS})
endif()
set(GENV_WINDOWS_DEPS "${GENV_WINDOWS_DEPS}" CACHE PATH
    "Prefix of the cross-built SDL 1.2 and FreeType (scripts/build-windows-deps)")
# try_compile projects see the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES GENV_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${genv_mingw} ${GENV_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Packages also where CMAKE_PREFIX_PATH or <Name>_DIR say, so that a genv folder (or
# any other package built for Windows) is found wherever it was unpacked.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# pkg-config reads the cross prefix's modules only, and prefixes their paths with nothing.
if(GENV_WINDOWS_DEPS)
  set(ENV{PKG_CONFIG_LIBDIR} "${GENV_WINDOWS_DEPS}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# In genv's sources, scripts/wine-run; elsewhere (the copy in the package's
# lib/cmake/genv/) Wine itself when it is there.
get_filename_component(genv_toolchain_dir ${CMAKE_CURRENT_LIST_DIR}/../.. ABSOLUTE)
if(EXISTS ${genv_toolchain_dir}/scripts/wine-run)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${genv_toolchain_dir}/scripts/wine-run)
else()
  find_program(genv_wine NAMES wine64 wine PATHS /usr/lib/wine)
  if(genv_wine)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${genv_wine})
  endif()
endif()
