# GenvText.cmake - which library draws TrueType text, and where its FreeType is.
#
#   GENV_TEXT=freetype   genv's own text service on FreeType (genv/src/text/freetype_text.cpp,
#                        with the canvas's calls in genv/src/text/truetype_freetype.cpp): the
#                        same pixels as SDL_ttf 2.0.11 on the same FreeType for outline
#                        fonts. The default everywhere, so text is the same on every platform.
#   GENV_TEXT=sdl_ttf    SDL_ttf 2.0 (pkg-config SDL_ttf; genv/src/text/truetype_sdl_ttf.cpp),
#                        a Linux build option.
#
# Either way genv's own calls (genv/src/text/truetype.hpp) have names of their own: the
# library defines no SDL_ttf name, so a program may use SDL_ttf itself beside it.
#
# With GENV_TEXT=freetype, FreeType comes from GENV_FREETYPE_PREFIX when that is set (a
# FreeType installed there: <prefix>/include/freetype2 and <prefix>/lib/libfreetype.a,
# as when cross-building), else from pkg-config (freetype2). The browser build makes
# its own (cmake/web/freetype-wasm.cmake). Either way the library is the target PkgConfig::FREETYPE,
# and genv_text_target names the text library's target (PkgConfig::<genv_text_prefix>,
# pkg-config module genv_text_module, named genv_text_name), genv_text_sources genv's
# sources for it.
#
# SPDX-License-Identifier: Zlib
include_guard(GLOBAL)

set(GENV_TEXT freetype CACHE STRING
    "TrueType text: sdl_ttf (SDL_ttf 2.0) or freetype (genv's own, on FreeType)")
set_property(CACHE GENV_TEXT PROPERTY STRINGS sdl_ttf freetype)
set(GENV_FREETYPE_PREFIX "" CACHE PATH
    "With GENV_TEXT=freetype: a FreeType prefix to use instead of pkg-config's freetype2")

if(GENV_TEXT STREQUAL "sdl_ttf")
  if(EMSCRIPTEN)
    message(FATAL_ERROR "genv: the browser build has no SDL_ttf; use GENV_TEXT=freetype")
  endif()
  pkg_check_modules(SDL_TTF REQUIRED IMPORTED_TARGET SDL_ttf)
  set(genv_text_target PkgConfig::SDL_TTF)
  set(genv_text_prefix SDL_TTF)  # for genv.pc and genvConfig.cmake
  set(genv_text_module SDL_ttf)
  set(genv_text_name SDL_ttf)
  set(genv_text_sources src/text/truetype_sdl_ttf.cpp)
elseif(GENV_TEXT STREQUAL "freetype")
  if(TARGET PkgConfig::FREETYPE)
    # made already (the browser's own FreeType)
  elseif(GENV_FREETYPE_PREFIX)
    find_library(GENV_FREETYPE_LIBRARY NAMES freetype freetyped
                 PATHS ${GENV_FREETYPE_PREFIX}/lib NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    if(NOT GENV_FREETYPE_LIBRARY OR NOT EXISTS ${GENV_FREETYPE_PREFIX}/include/freetype2/ft2build.h)
      message(FATAL_ERROR "genv: no FreeType in GENV_FREETYPE_PREFIX=${GENV_FREETYPE_PREFIX} "
                          "(looked for lib/libfreetype.a and include/freetype2/ft2build.h)")
    endif()
    add_library(PkgConfig::FREETYPE INTERFACE IMPORTED GLOBAL)
    set_target_properties(PkgConfig::FREETYPE PROPERTIES
      INTERFACE_INCLUDE_DIRECTORIES ${GENV_FREETYPE_PREFIX}/include/freetype2
      INTERFACE_LINK_LIBRARIES ${GENV_FREETYPE_LIBRARY})
  else()
    pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET GLOBAL freetype2)
  endif()
  set(genv_text_target PkgConfig::FREETYPE)
  set(genv_text_prefix FREETYPE)
  set(genv_text_module freetype2)
  set(genv_text_name FreeType)
  set(genv_text_sources src/text/freetype_text.cpp src/text/truetype_freetype.cpp)
else()
  message(FATAL_ERROR "genv: GENV_TEXT must be sdl_ttf or freetype, not '${GENV_TEXT}'")
endif()
message(STATUS "genv: TrueType text through ${GENV_TEXT}")
