# genv-web-script.cmake - genv-web's part in CMake, run as cmake -P with genv's web kit: writes
# the page into GENV_WEB_OUT and, one to a line, the arguments em++ needs besides the
# sources into GENV_WEB_ARGS (the kit's include folders, compile and link options and
# libraries, and the files to pack). Its variables (-D):
#
#   GENV_WEB_SOURCES  the program's sources, absolute (a list)
#   GENV_WEB_FILES    the data files to pack, PATH or PATH@NAME (a list)
#   GENV_WEB_BASE     the folder relative data files and literals are found in
#   GENV_WEB_NAME     the program's file name: NAME.js and NAME.wasm
#   GENV_WEB_TITLE    the page's title; empty: the program's own, or NAME
#   GENV_WEB_OUT      the folder that gets index.html and the page's files
#   GENV_WEB_ARGS     the file of em++'s arguments
#
# SPDX-License-Identifier: Zlib
cmake_minimum_required(VERSION 3.16)
include(${CMAKE_CURRENT_LIST_DIR}/genvWebKit.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/web-page.cmake)

set(title "${GENV_WEB_TITLE}")
if(title STREQUAL "")
  list(GET GENV_WEB_SOURCES 0 first)
  genv_web_title(title "${first}")
endif()
if(title STREQUAL "")
  set(title "${GENV_WEB_NAME}")
endif()
# The page is the folder's only one: its header links no index.
genv_web_write_page("${GENV_WEB_OUT}" index.html "${GENV_WEB_NAME}" "${title}" "" ${GENV_WEB_SOURCES})

set(args "")
foreach(dir IN LISTS GENV_WEB_KIT_INCLUDE_DIRS)
  list(APPEND args "-I${dir}")
endforeach()
list(APPEND args -std=c++17 ${GENV_WEB_KIT_COMPILE_OPTIONS} ${GENV_WEB_KIT_ARCHIVES})
foreach(js IN LISTS GENV_WEB_KIT_JS_LIBRARIES)
  list(APPEND args --js-library "${js}")
endforeach()
foreach(option IN LISTS GENV_WEB_KIT_LINK_OPTIONS)
  if(option MATCHES "^SHELL:(.*)$")
    separate_arguments(words UNIX_COMMAND "${CMAKE_MATCH_1}")
    list(APPEND args ${words})
  else()
    list(APPEND args "${option}")
  endif()
endforeach()
genv_web_packed_files(packed "${GENV_WEB_BASE}" ${GENV_WEB_SOURCES})
genv_web_data_files(data "${GENV_WEB_BASE}" ${GENV_WEB_FILES})
foreach(item IN LISTS packed data)
  list(APPEND args --embed-file "${item}")
endforeach()
list(JOIN args "\n" lines)
file(WRITE "${GENV_WEB_ARGS}" "${lines}\n")
