# GenvText.cmake - which library draws TrueType text, and where its FreeType is.
#
#   GENV_TEXT=sdl_ttf    SDL_ttf 2.0 (pkg-config SDL_ttf), the Linux desktop's default.
#   GENV_TEXT=freetype   genv's own text service on FreeType (genv/src/text/freetype_text.cpp,
#                        with SDL_ttf's calls in genv/src/text/ttf_freetype.cpp): the same
#                        pixels as SDL_ttf 2.0.11 on the same FreeType, for platforms
#                        without SDL_ttf. The default for Windows and the browser.
#
# With GENV_TEXT=freetype, FreeType comes from GENV_FREETYPE_PREFIX when that is set (a
# FreeType installed there: <prefix>/include/freetype2 and <prefix>/lib/libfreetype.a,
# as when cross-building), else from pkg-config (freetype2). The browser build makes
# its own (cmake/web/freetype-wasm.cmake). Either way the library is the target PkgConfig::FREETYPE,
# and genv_text_target names the text library's target (PkgConfig::<genv_text_prefix>,
# pkg-config module genv_text_module).
include_guard(GLOBAL)

if(WIN32 OR EMSCRIPTEN)
  set(genv_text_default freetype)
else()
  set(genv_text_default sdl_ttf)
endif()
set(GENV_TEXT ${genv_text_default} CACHE STRING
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
  # SDL_ttf 2.0's header (libsdl-ttf2.0-dev) declares the calls; a copy of it alone, so
  # that the "SDL.h" it includes is the one of the SDL the build uses.
  find_file(GENV_SDL_TTF_HEADER SDL_ttf.h PATHS /usr/include/SDL NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
            DOC "SDL_ttf 2.0's header, which declares the text calls genv implements")
  if(NOT GENV_SDL_TTF_HEADER)
    message(FATAL_ERROR "genv: GENV_TEXT=freetype needs SDL_ttf 2.0's header (libsdl-ttf2.0-dev)")
  endif()
  set(genv_text_include_dir ${PROJECT_BINARY_DIR}/genv-text)
  configure_file(${GENV_SDL_TTF_HEADER} ${genv_text_include_dir}/SDL_ttf.h COPYONLY)
else()
  message(FATAL_ERROR "genv: GENV_TEXT must be sdl_ttf or freetype, not '${GENV_TEXT}'")
endif()
message(STATUS "genv: TrueType text through ${GENV_TEXT}")
