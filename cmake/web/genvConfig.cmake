# genvConfig.cmake - genv's web kit for Emscripten builds (emcmake cmake): the imported
# library genv::genv (genv::genv_static is another name for it) with what a page links,
# and genv_web_page(), which makes a program's page (web-page.cmake says how).
#
#   find_package(genv CONFIG REQUIRED)
#   add_executable(my_game main.cpp)
#   genv_web_page(my_game)        # site/my_game.html, my_game.js, my_game.wasm
#
# Configure with emcmake cmake -DCMAKE_PREFIX_PATH=KIT -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=BOTH:
# Emscripten's toolchain file looks for packages only inside its own sysroot otherwise.
#
# SPDX-License-Identifier: Zlib
if(NOT EMSCRIPTEN)
  set(genv_FOUND FALSE)
  set(genv_NOT_FOUND_MESSAGE "this is genv's web kit, for Emscripten builds (emcmake cmake)")
  return()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/genvWebKit.cmake)

if(NOT TARGET genv::genv)
  list(GET GENV_WEB_KIT_ARCHIVES 0 _genv_web_archive)
  set(_genv_web_more ${GENV_WEB_KIT_ARCHIVES})
  list(REMOVE_AT _genv_web_more 0)
  set(_genv_web_link_options "")
  foreach(_genv_web_js IN LISTS GENV_WEB_KIT_JS_LIBRARIES)
    list(APPEND _genv_web_link_options "SHELL:--js-library \"${_genv_web_js}\"")
  endforeach()
  add_library(genv::genv STATIC IMPORTED)
  set_target_properties(genv::genv PROPERTIES
    IMPORTED_LOCATION "${_genv_web_archive}"
    INTERFACE_INCLUDE_DIRECTORIES "${GENV_WEB_KIT_INCLUDE_DIRS}"
    INTERFACE_COMPILE_FEATURES cxx_std_17
    INTERFACE_COMPILE_OPTIONS "${GENV_WEB_KIT_COMPILE_OPTIONS}"
    INTERFACE_LINK_LIBRARIES "${_genv_web_more}"
    INTERFACE_LINK_OPTIONS "${_genv_web_link_options};${GENV_WEB_KIT_LINK_OPTIONS}"
    INTERFACE_LINK_DEPENDS "${GENV_WEB_KIT_JS_LIBRARIES}")
  add_library(genv::genv_static INTERFACE IMPORTED)
  set_target_properties(genv::genv_static PROPERTIES INTERFACE_LINK_LIBRARIES genv::genv)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/web-page.cmake)
