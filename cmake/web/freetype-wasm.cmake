# freetype-wasm.cmake - FreeType for WebAssembly, built from Debian's source package of
# the FreeType the desktop uses, so that the browser's TrueType text (genv's own,
# GENV_TEXT=freetype) has the desktop's pixels. Makes the imported target
# PkgConfig::FREETYPE, the static library GENV_WEB_FREETYPE_LIBRARY
# (GENV_WEB_FREETYPE_PREFIX/lib/libfreetype.a), which every page links after libgenv.a.
#
# The source is GENV_WEB_FREETYPE_SOURCE, or Debian's `freetype` source package fetched
# into the build tree (scripts/fetch-source) while configuring. FreeType is built once,
# with the page's compiler and without its optional libraries (zlib, bzip2, png,
# harfbuzz, brotli): TrueType and OpenType fonts need none of them.
#
# SPDX-License-Identifier: Zlib
include_guard(GLOBAL)
include(ExternalProject)

set(GENV_WEB_FREETYPE_SOURCE "" CACHE PATH
    "FreeType's source for the browser build (empty: Debian's source package, fetched)")
set(genv_ft_source ${GENV_WEB_FREETYPE_SOURCE})
if(NOT genv_ft_source)
  set(genv_ft_fetched ${CMAKE_BINARY_DIR}/freetype-source)
  file(GLOB genv_ft_source LIST_DIRECTORIES true ${genv_ft_fetched}/freetype-[0-9]*)
  if(NOT genv_ft_source)
    execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/fetch-source ${genv_ft_fetched} freetype
                    RESULT_VARIABLE genv_ft_fetch)
    file(GLOB genv_ft_source LIST_DIRECTORIES true ${genv_ft_fetched}/freetype-[0-9]*)
    if(NOT genv_ft_fetch EQUAL 0 OR NOT genv_ft_source)
      message(FATAL_ERROR "genv: could not fetch FreeType's source package (scripts/fetch-source); "
                          "set GENV_WEB_FREETYPE_SOURCE to an unpacked FreeType source")
    endif()
  endif()
  list(GET genv_ft_source 0 genv_ft_source)
endif()
if(NOT EXISTS ${genv_ft_source}/CMakeLists.txt)
  message(FATAL_ERROR "genv: ${genv_ft_source} holds no FreeType source (no CMakeLists.txt)")
endif()
message(STATUS "genv: FreeType for the browser from ${genv_ft_source}")

# A copy of the source with one change. FreeType's antialiasing rasteriser flattens
# curves one way on x86-64 and 64-bit ARM (its "DDA") and another elsewhere, which
# WebAssembly is: a few edge pixels would come out one step apart. The copy takes the
# desktop's way everywhere (in plain 64-bit C, as on ARM).
set(genv_ft_tree ${CMAKE_BINARY_DIR}/freetype-wasm-source)
set(genv_ft_stamp ${genv_ft_tree}/genv-copied-from.txt)
if(EXISTS ${genv_ft_stamp})
  file(READ ${genv_ft_stamp} genv_ft_copied)
endif()
if(NOT genv_ft_copied STREQUAL genv_ft_source)
  file(REMOVE_RECURSE ${genv_ft_tree})
  foreach(part CMakeLists.txt README LICENSE.TXT builds include src)
    file(COPY ${genv_ft_source}/${part} DESTINATION ${genv_ft_tree})
  endforeach()
  set(genv_ft_grays ${genv_ft_tree}/src/smooth/ftgrays.c)
  file(READ ${genv_ft_grays} genv_ft_text)
  set(genv_ft_choice "#if FT_SSE2                || \\\n    defined( __aarch64__ ) || \\\n    defined( _M_ARM64 )\n")
  string(REPLACE "${genv_ft_choice}" "#if 1  /* genv: the desktop's curve flattening (DDA) everywhere */\n"
         genv_ft_patched "${genv_ft_text}")
  if(genv_ft_patched STREQUAL genv_ft_text)
    message(FATAL_ERROR "genv: ${genv_ft_source}/src/smooth/ftgrays.c does not choose its curve "
                        "flattening as FreeType 2.12 does; the browser's text would differ")
  endif()
  file(WRITE ${genv_ft_grays} "${genv_ft_patched}")
  file(WRITE ${genv_ft_stamp} "${genv_ft_source}")
endif()

set(GENV_WEB_FREETYPE_PREFIX ${CMAKE_BINARY_DIR}/freetype-wasm)
set(GENV_WEB_FREETYPE_LIBRARY ${GENV_WEB_FREETYPE_PREFIX}/lib/libfreetype.a)
ExternalProject_Add(genv_web_freetype_build
  SOURCE_DIR ${genv_ft_tree}
  BINARY_DIR ${CMAKE_BINARY_DIR}/freetype-wasm-build
  INSTALL_DIR ${GENV_WEB_FREETYPE_PREFIX}
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
    -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_INSTALL_PREFIX=<INSTALL_DIR>
    -DCMAKE_INSTALL_LIBDIR=lib
    -DBUILD_SHARED_LIBS=OFF
    -DFT_DISABLE_ZLIB=ON
    -DFT_DISABLE_BZIP2=ON
    -DFT_DISABLE_PNG=ON
    -DFT_DISABLE_HARFBUZZ=ON
    -DFT_DISABLE_BROTLI=ON
  BUILD_BYPRODUCTS ${GENV_WEB_FREETYPE_LIBRARY})

# The headers' folder exists only once FreeType is installed; CMake wants it now.
file(MAKE_DIRECTORY ${GENV_WEB_FREETYPE_PREFIX}/include/freetype2)
add_library(PkgConfig::FREETYPE STATIC IMPORTED GLOBAL)
set_target_properties(PkgConfig::FREETYPE PROPERTIES
  IMPORTED_LOCATION ${GENV_WEB_FREETYPE_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${GENV_WEB_FREETYPE_PREFIX}/include/freetype2)
add_dependencies(PkgConfig::FREETYPE genv_web_freetype_build)
