# browser-build.cmake - settings of the browser build (Emscripten): where SDL 1.2's headers
# are, how every program is linked into a page's JavaScript and WebAssembly, and the
# web kit that cmake --install installs for programs outside this tree.
#
# genv compiles against SDL 1.2's own headers (Debian's libsdl1.2-dev) and implements
# the calls it makes itself (genv/src/platform/web/), so Emscripten's JavaScript SDL is left out.
#
# SPDX-License-Identifier: Zlib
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
# A loop without side effects runs as written (`for (;;) n++;` spins until End stops
# it, as g++'s build spins on the desktop) instead of being assumed to end, which clang
# makes a trap.
set(GENV_WEB_COMPILE_OPTIONS -fexceptions -fno-finite-loops)
add_compile_options(${GENV_WEB_COMPILE_OPTIONS})

# The program runs in a Web Worker of its page (genv_web.js says why). Asyncify lets
# `gin >> ev` wait without blocking the worker's messages: the imports that wait (for an
# event, and for a fresh canvas when a screen is opened) are the only ones that unwind
# the stack. Indirect calls stay instrumented (as they must for a program that waits
# inside a virtual function or a std::function).
set(GENV_WEB_LINK_OPTIONS
  -fexceptions
  -sASYNCIFY
  -sASYNCIFY_IMPORTS=genv_web_wait,genv_web_open
  -sAUTO_JS_LIBRARIES=0
  -sEXIT_RUNTIME=1
  -sALLOW_MEMORY_GROWTH=1
  -sENVIRONMENT=worker)

# The web kit (cmake --install): libgenv.a and what pages link with it, the header, the
# page's files, the CMake package (find_package(genv) under emcmake) and genv-web. Its
# libraries go to lib/wasm32-emscripten, where they do not take the place of the
# desktop's libgenv.a in the same prefix and where find_package looks under Emscripten.
set(CMAKE_INSTALL_LIBDIR lib/wasm32-emscripten)

# What the kit installs beside its header and links into every page, in link order:
# CMake targets of static libraries, .a archives, and .js files (--js-library). A library
# genv's web build links (FreeType's, for one) is added to this list.
# TrueType text is genv's own on FreeType, built for WebAssembly (PkgConfig::FREETYPE).
include(${CMAKE_CURRENT_LIST_DIR}/freetype-wasm.cmake)

set(GENV_WEB_KIT_LIBRARIES genv ${GENV_WEB_FREETYPE_LIBRARY} ${PROJECT_SOURCE_DIR}/genv/src/platform/web/genv_web.js)

include(${CMAKE_CURRENT_LIST_DIR}/web-page.cmake)

set(genv_web_cmake_dir ${CMAKE_CURRENT_LIST_DIR})  # the kit's CMake files and genv-web

# genv_web_install_kit(): the kit's install rules, once the libraries' targets exist.
function(genv_web_install_kit)
  include(CMakePackageConfigHelpers)
  set(cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/genv)
  set(assets_dir ${CMAKE_INSTALL_DATADIR}/genv/web)
  # genvWebKit.cmake names the kit's files relative to its own folder.
  file(RELATIVE_PATH to_prefix /prefix/${cmake_dir} /prefix)
  set(archives "")
  set(js_libraries "")
  foreach(item IN LISTS GENV_WEB_KIT_LIBRARIES)
    if(TARGET ${item})
      set(file $<TARGET_FILE:${item}>)
      set(file_name $<TARGET_FILE_NAME:${item}>)
    else()
      set(file ${item})
      get_filename_component(file_name ${item} NAME)
    endif()
    if(NOT item STREQUAL "genv")  # genv/CMakeLists.txt installs it with its header
      install(FILES ${file} DESTINATION ${CMAKE_INSTALL_LIBDIR})
    endif()
    if(file_name MATCHES "\\.js$")
      list(APPEND js_libraries "\${_genv_web_prefix}/${CMAKE_INSTALL_LIBDIR}/${file_name}")
    else()
      list(APPEND archives "\${_genv_web_prefix}/${CMAKE_INSTALL_LIBDIR}/${file_name}")
    endif()
  endforeach()
  set(kit ${CMAKE_BINARY_DIR}/kit)
  file(GENERATE OUTPUT ${kit}/genvWebKit.cmake CONTENT
"# genvWebKit.cmake - what genv's web kit links into a page; written by genv's build.
get_filename_component(_genv_web_prefix \"\${CMAKE_CURRENT_LIST_DIR}/${to_prefix}\" ABSOLUTE)
set(GENV_WEB_KIT_INCLUDE_DIRS \"\${_genv_web_prefix}/${CMAKE_INSTALL_INCLUDEDIR}/genv;\${_genv_web_prefix}/${CMAKE_INSTALL_INCLUDEDIR}\")
set(GENV_WEB_KIT_COMPILE_OPTIONS \"${GENV_WEB_COMPILE_OPTIONS}\")
set(GENV_WEB_KIT_ARCHIVES \"${archives}\")
set(GENV_WEB_KIT_JS_LIBRARIES \"${js_libraries}\")
set(GENV_WEB_KIT_LINK_OPTIONS \"${GENV_WEB_LINK_OPTIONS}\")
set(GENV_WEB_ASSETS_DIR \"\${_genv_web_prefix}/${assets_dir}\")
")
  write_basic_package_version_file(${kit}/genvConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES
    ${kit}/genvWebKit.cmake ${kit}/genvConfigVersion.cmake
    ${genv_web_cmake_dir}/genvConfig.cmake
    ${genv_web_cmake_dir}/web-page.cmake
    ${genv_web_cmake_dir}/genv-web-script.cmake
    ${genv_web_cmake_dir}/single-file.cmake
    DESTINATION ${cmake_dir})
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/web/ DESTINATION ${assets_dir}
    PATTERN CMakeLists.txt EXCLUDE)
  # genv-web finds the kit relative to itself.
  file(RELATIVE_PATH GENV_WEB_BIN_TO_KIT /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${cmake_dir})
  configure_file(${genv_web_cmake_dir}/genv-web.sh.in ${kit}/genv-web @ONLY)
  install(PROGRAMS ${kit}/genv-web DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/genv/licenses RENAME genv.txt)
endfunction()
