# web-page.cmake - genv programs as web pages. genv_web_page() makes a target's page;
# genv's own tree makes its pages with it, and so does a project built against the
# installed web kit. genv-web runs the helpers beneath it in script mode (cmake -P).
#
# GENV_WEB_ASSETS_DIR, set by whoever includes this file, is the folder of the page's
# template (page.html.in) and of the files every page needs beside it (its script, its
# style and whatever else the folder holds): web/ in genv's tree, share/genv/web in the kit.
#
# SPDX-License-Identifier: Zlib
include_guard(GLOBAL)

set(_genv_web_page_cmake_dir ${CMAKE_CURRENT_LIST_DIR})  # single-file.cmake is beside it

# genv_web_title(OUT SOURCE): the program's title as its banner gives it - the text
# after " - " in a first line "// main.cpp - a ball game" (that line alone: the lines
# after it describe the program) - or "" when there is none. The source is read as
# UTF-8 (a byte order mark and CR line ends are dropped), so accented letters stay whole.
function(genv_web_title out source)
  set(title "")
  if(EXISTS "${source}" AND NOT IS_DIRECTORY "${source}")
    file(STRINGS "${source}" banner LIMIT_COUNT 1 ENCODING UTF-8)
    if(banner MATCHES "^// *[^ ]+ +- +(.+)$")
      string(STRIP "${CMAKE_MATCH_1}" title)
    endif()
  endif()
  set(${out} "${title}" PARENT_SCOPE)
endfunction()

# genv_web_packed_files(OUT BASE_DIR SOURCE...): what a page packs for the files its
# sources name in string literals, as FILE@NAME items for emcc's --embed-file: TrueType
# fonts ("/usr/share/fonts/.../X.ttf", .otf) and BMP pictures that exist when the page is
# built, under the names the program uses - a font's absolute path as it is, a relative
# path found beside the source or in BASE_DIR (the folder the program would run in). A
# named file that is not there is reported and left out: the program may write it itself.
function(genv_web_packed_files out base_dir)
  set(items "")
  set(literal "\"[^\"]+\\.([ot]tf|bmp|BMP)\"")
  foreach(source IN LISTS ARGN)
    if(NOT EXISTS "${source}" OR IS_DIRECTORY "${source}")
      continue()  # a source generated at build time
    endif()
    get_filename_component(source_dir "${source}" DIRECTORY)
    file(STRINGS "${source}" lines REGEX "${literal}" ENCODING UTF-8)
    string(REGEX MATCHALL "${literal}" files "${lines}")
    list(REMOVE_DUPLICATES files)
    foreach(file IN LISTS files)
      string(REPLACE "\"" "" file "${file}")
      set(found "")
      if(IS_ABSOLUTE "${file}")
        if(EXISTS "${file}" AND file MATCHES "\\.[ot]tf$")
          set(found "${file}")
        endif()
      elseif(EXISTS "${source_dir}/${file}")
        set(found "${source_dir}/${file}")
      elseif(EXISTS "${base_dir}/${file}")
        set(found "${base_dir}/${file}")
      endif()
      if(found AND NOT IS_DIRECTORY "${found}")
        list(APPEND items "${found}@${file}")
      else()
        message(STATUS "genv: ${source} names ${file}, which is not here to pack (it may write it itself)")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES items)
  set(${out} "${items}" PARENT_SCOPE)
endfunction()

# genv_web_data_files(OUT BASE_DIR FILE...): FILE@NAME items for the data files a page
# packs on request (genv-web's --file, genv_web_page's FILES). Each FILE is a path, or
# PATH@NAME to pack it under another name. A relative path is found in BASE_DIR and keeps
# its relative name, as the program opens it from the folder it runs in; an absolute one
# is packed where it is. A file or folder that is not there is an error.
function(genv_web_data_files out base_dir)
  set(items "")
  foreach(spec IN LISTS ARGN)
    set(file "${spec}")
    set(name "${spec}")
    if(spec MATCHES "^(.+)@([^@]+)$")
      set(file "${CMAKE_MATCH_1}")
      set(name "${CMAKE_MATCH_2}")
    endif()
    set(path "${file}")
    if(NOT IS_ABSOLUTE "${path}")
      set(path "${base_dir}/${file}")
    endif()
    if(NOT EXISTS "${path}")
      message(FATAL_ERROR "genv: ${file}, a file to pack into the page, is not there (looked for ${path})")
    endif()
    list(APPEND items "${path}@${name}")
  endforeach()
  set(${out} "${items}" PARENT_SCOPE)
endfunction()

# genv_web_html(OUT TEXT): TEXT as HTML text (&, <, > and " escaped).
function(genv_web_html out text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  string(REPLACE "\"" "&quot;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# genv_web_write_page(DIR PAGE NAME TITLE INDEX [SOURCE...]): writes DIR/PAGE (NAME.html,
# index.html, ...), the page that runs the program NAME.js under TITLE, and every other
# file of the assets folder beside it (all but CMakeLists.txt and the templates, *.in).
# A NAME whose NAME.js or NAME.wasm is one of those files is an error. INDEX is the file
# name of the page that lists the folder's programs, which the header then links, or ""
# for none (the header names the program alone). The SOURCEs are copied to
# DIR/source/NAME/FILE.txt, which the page links: browsers show them as text.
function(genv_web_write_page dir page name title index)
  set(PAGE_HOME "")
  if(NOT index STREQUAL "")
    genv_web_html(index "${index}")
    set(PAGE_HOME "<a href=\"${index}\">genv programs</a> ·\n  ")
  endif()
  set(PAGE_SOURCES "")
  foreach(source IN LISTS ARGN)
    if(EXISTS "${source}" AND NOT IS_DIRECTORY "${source}")
      get_filename_component(file "${source}" NAME)
      configure_file("${source}" "${dir}/source/${name}/${file}.txt" COPYONLY)
      genv_web_html(file "${file}")
      # In a tab of its own: the running program stays.
      string(APPEND PAGE_SOURCES
             " <a href=\"source/${name}/${file}.txt\" target=\"_blank\" rel=\"noopener\">${file}</a>")
    endif()
  endforeach()
  if(PAGE_SOURCES)
    set(PAGE_SOURCES "<p id=\"source\">The program's source:${PAGE_SOURCES}</p>")
  endif()
  file(GLOB_RECURSE assets RELATIVE "${GENV_WEB_ASSETS_DIR}" "${GENV_WEB_ASSETS_DIR}/*")
  list(FILTER assets EXCLUDE REGEX "(^|/)CMakeLists\\.txt$|\\.in$")
  foreach(own IN ITEMS ${name}.js ${name}.wasm ${page})
    if(own IN_LIST assets)
      message(FATAL_ERROR "genv: the program ${name} would take the place of the page's own ${own}: give it another name")
    endif()
  endforeach()
  genv_web_html(PAGE_NAME "${name}")
  genv_web_html(PAGE_TITLE "${title}")
  configure_file("${GENV_WEB_ASSETS_DIR}/page.html.in" "${dir}/${page}" @ONLY)
  foreach(asset IN LISTS assets)
    configure_file("${GENV_WEB_ASSETS_DIR}/${asset}" "${dir}/${asset}" COPYONLY)
  endforeach()
endfunction()

# genv_web_page(TARGET [NAME name] [TITLE title] [DESTINATION dir] [PAGE file]
#               [INDEX file] [FILES file...] [SINGLE_FILE])
# makes TARGET, an executable of a genv program, a web page. DESTINATION (default: site/
# in the current binary folder) gets NAME.js and NAME.wasm (NAME: default the target's
# name), the page PAGE (default NAME.html) that runs them, and the page's script and
# style, to be served by a web server; with SINGLE_FILE it gets only PAGE, one file that
# holds all of it and also works opened as a file (single-file.cmake). The title is
# TITLE, else the program's own from the banner line of its first source
# (genv_web_title), else NAME. The fonts and BMP pictures its sources name are
# packed (genv_web_packed_files, BASE_DIR the project's top folder), and FILES besides
# (genv_web_data_files, relative to the current source folder). The target links
# genv::genv; its properties GENV_WEB_PAGE and GENV_WEB_TITLE give the page's file name
# and title. INDEX names a page of the same folder that lists its programs: the page's
# header links it (without INDEX the header links nothing).
function(genv_web_page target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "SINGLE_FILE" "NAME;TITLE;DESTINATION;PAGE;INDEX" "FILES")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "genv_web_page: unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT TARGET ${target})
    message(FATAL_ERROR "genv_web_page: ${target} is not a target")
  endif()
  set(name ${target})
  if(arg_NAME)
    set(name ${arg_NAME})
  endif()
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/site)
  if(arg_DESTINATION)
    get_filename_component(dir "${arg_DESTINATION}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  set(page ${name}.html)
  if(arg_PAGE)
    set(page ${arg_PAGE})
  endif()

  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(listed ${target} SOURCES)
  set(sources "")
  foreach(source IN LISTS listed)
    if(NOT source MATCHES "^\\$<")
      get_filename_component(source "${source}" ABSOLUTE BASE_DIR ${source_dir})
      list(APPEND sources "${source}")
    endif()
  endforeach()
  set(title "${arg_TITLE}")
  if(title STREQUAL "" AND sources)
    list(GET sources 0 first)
    genv_web_title(title "${first}")
  endif()
  if(title STREQUAL "")
    set(title "${name}")
  endif()

  genv_web_packed_files(packed "${PROJECT_SOURCE_DIR}" ${sources})
  genv_web_data_files(data "${CMAKE_CURRENT_SOURCE_DIR}" ${arg_FILES})
  foreach(item IN LISTS packed data)
    target_link_options(${target} PRIVATE "SHELL:--embed-file \"${item}\"")
    string(REGEX REPLACE "@[^@]*$" "" file "${item}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${file}")
  endforeach()
  target_link_libraries(${target} PRIVATE genv::genv)
  # Debian's emcc finds its JavaScript optimiser's parser (node-acorn) only through NODE_PATH.
  get_target_property(launcher ${target} CXX_LINKER_LAUNCHER)
  if(NOT launcher AND EXISTS /usr/share/nodejs/acorn)
    set(node_path /usr/share/nodejs)
    if("$ENV{NODE_PATH}" MATCHES "(^|:)/usr/share/nodejs/?(:|$)")
      set(node_path "$ENV{NODE_PATH}")
    elseif(NOT "$ENV{NODE_PATH}" STREQUAL "")
      string(APPEND node_path ":$ENV{NODE_PATH}")
    endif()
    set_property(TARGET ${target} PROPERTY CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${node_path})
  endif()
  # One file: the program and the page's files are made in a folder of their own first.
  set(made ${dir})
  if(arg_SINGLE_FILE)
    set(made ${CMAKE_CURRENT_BINARY_DIR}/genv-web-pages/${target})
    target_link_options(${target} PRIVATE -sSINGLE_FILE=1)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -DGENV_WEB_DIR=${made} -DGENV_WEB_PAGE=${page} -DGENV_WEB_NAME=${name}
              -DGENV_WEB_OUT=${dir}/${page} -P ${_genv_web_page_cmake_dir}/single-file.cmake
      VERBATIM)
  endif()
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${name} SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${made}
    GENV_WEB_PAGE ${page} GENV_WEB_TITLE "${title}")
  genv_web_write_page(${made} ${page} ${name} "${title}" "${arg_INDEX}" ${sources})
endfunction()
