# single-file.cmake - makes a program's page one file that works as it is, opened as a
# file (file://) or from any web server: run as cmake -P once the page's folder holds the
# page (genv_web_write_page), its files, and NAME.js linked with -sSINGLE_FILE=1 (the
# WebAssembly, the packed fonts and --file data inside it). Its variables (-D):
#
#   GENV_WEB_DIR   the page's folder
#   GENV_WEB_PAGE  the page's file in it (index.html, NAME.html)
#   GENV_WEB_NAME  the program's name: NAME.js
#   GENV_WEB_OUT   the file to write
#
# The page's style, scripts and icon go inside it, the program as a text the page runs
# in its worker (a Blob), and the program's sources, which its links then show.
#
# SPDX-License-Identifier: Zlib
cmake_minimum_required(VERSION 3.16)

foreach(var GENV_WEB_DIR GENV_WEB_PAGE GENV_WEB_NAME GENV_WEB_OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "single-file.cmake: ${var} is not set")
  endif()
endforeach()

# TEXT made safe inside a <script> element: no "</script" or "<!--" to end or bend it
# (written as "<\/script" and "<\!--", which mean the same in JavaScript).
function(genv_web_script_text out text)
  string(REGEX REPLACE "</([sS][cC][rR][iI][pP][tT])" "<\\\\/\\1" text "${text}")
  string(REPLACE "<!--" "<\\!--" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

file(READ "${GENV_WEB_DIR}/${GENV_WEB_PAGE}" page)
set(template "${page}")  # what is looked for is looked for here, not in what came in

# Scripts and the style sheet, by name.
string(REGEX MATCHALL "<script src=\"[^\"]+\"></script>" scripts "${template}")
foreach(tag IN LISTS scripts)
  string(REGEX REPLACE "^<script src=\"([^\"]+)\".*" "\\1" file "${tag}")
  file(READ "${GENV_WEB_DIR}/${file}" text)
  genv_web_script_text(text "${text}")
  string(REPLACE "${tag}" "<script>\n${text}</script>" page "${page}")
endforeach()
string(REGEX MATCHALL "<link rel=\"stylesheet\" href=\"[^\"]+\">" sheets "${template}")
foreach(tag IN LISTS sheets)
  string(REGEX REPLACE ".*href=\"([^\"]+)\".*" "\\1" file "${tag}")
  file(READ "${GENV_WEB_DIR}/${file}" text)
  string(REPLACE "</" "<\\/" text "${text}")
  string(REPLACE "${tag}" "<style>\n${text}</style>" page "${page}")
endforeach()

# The icon, as a data: address (SVG text, its few special characters escaped).
string(REGEX MATCH "<link rel=\"icon\" href=\"[^\"]+\\.svg\"" icon "${template}")
if(icon)
  string(REGEX REPLACE ".*href=\"([^\"]+)\"" "\\1" file "${icon}")
  file(READ "${GENV_WEB_DIR}/${file}" svg)
  string(STRIP "${svg}" svg)
  foreach(pair "%;%25" "\";%22" "#;%23" "<;%3C" ">;%3E" "\n;%0A")
    list(GET pair 0 from)
    list(GET pair 1 to)
    string(REPLACE "${from}" "${to}" svg "${svg}")
  endforeach()
  string(REPLACE "${icon}" "<link rel=\"icon\" href=\"data:image/svg+xml,${svg}\"" page "${page}")
endif()

# The sources the page links: each inside it, in a hidden element the link then shows.
string(REGEX MATCHALL "href=\"source/[^\"]+\\.txt\"" links "${template}")
set(sources "")
foreach(link IN LISTS links)
  string(REGEX REPLACE "^href=\"([^\"]+)\"$" "\\1" file "${link}")
  file(READ "${GENV_WEB_DIR}/${file}" text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  # The parser drops one new line right after <pre>: the text's own first line stays.
  string(APPEND sources "<pre hidden data-source=\"${file}\">\n${text}</pre>\n")
endforeach()

# The program: its JavaScript, the WebAssembly within.
file(READ "${GENV_WEB_DIR}/${GENV_WEB_NAME}.js" program)
genv_web_script_text(program "${program}")
string(REGEX MATCH "<script type=\"text/plain\" id=\"genv-program\"[^>]*></script>" tag "${template}")
if(NOT tag)
  message(FATAL_ERROR "single-file.cmake: ${GENV_WEB_PAGE} has no program element")
endif()
string(REPLACE "${tag}" "${sources}<script type=\"text/plain\" id=\"genv-program\">\n${program}</script>"
       page "${page}")

file(WRITE "${GENV_WEB_OUT}" "${page}")
