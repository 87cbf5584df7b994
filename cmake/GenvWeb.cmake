# GenvWeb.cmake - settings of the browser build (Emscripten): where SDL 1.2's headers
# are, and how every program is linked into a page's JavaScript and WebAssembly.
#
# genv compiles against SDL 1.2's own headers (Debian's libsdl1.2-dev) and implements
# the calls it makes itself (genv/src/web/), so Emscripten's JavaScript SDL is left out.
include_guard(GLOBAL)

if(GENV_BUILD_TESTS)
  message(STATUS "genv: the browser build has no test programs (GENV_BUILD_TESTS ignored)")
  set(GENV_BUILD_TESTS OFF)
endif()

find_path(GENV_WEB_SDL_INCLUDE_DIR SDL.h PATHS /usr/include/SDL NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
          DOC "SDL 1.2's headers (SDL.h, SDL_ttf.h)")
if(NOT GENV_WEB_SDL_INCLUDE_DIR OR NOT EXISTS ${GENV_WEB_SDL_INCLUDE_DIR}/SDL_ttf.h)
  message(FATAL_ERROR "genv: the browser build needs SDL 1.2's headers (libsdl1.2-dev, libsdl-ttf2.0-dev)")
endif()

# C++ exceptions are caught as on the desktop (Emscripten leaves that out by default).
add_compile_options(-fexceptions)

# Asyncify lets `gin >> ev` wait without blocking the page: the one import that waits
# is the only one that unwinds the stack. Indirect calls stay instrumented (as they must
# for a program that waits inside a virtual function or a std::function).
set(GENV_WEB_LINK_OPTIONS
  -fexceptions
  -sASYNCIFY
  -sASYNCIFY_IMPORTS=genv_web_wait
  -sAUTO_JS_LIBRARIES=0
  -sEXIT_RUNTIME=1
  -sALLOW_MEMORY_GROWTH=1
  -sENVIRONMENT=web)

# TrueType text is genv's own on FreeType, built for WebAssembly (PkgConfig::FREETYPE).
include(${CMAKE_CURRENT_LIST_DIR}/GenvWebFreetype.cmake)
