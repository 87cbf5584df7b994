# no_sdl_ttf_names.cmake - genv's libraries define no name of SDL_ttf's (TTF_...), so a
# program can link SDL_ttf beside them. Run with -DNM=<nm> -DLIBRARIES=<files;...>.
#
# SPDX-License-Identifier: Zlib
foreach(library IN LISTS LIBRARIES)
  if(library MATCHES "\\.a$")
    set(options --defined-only)
  else()
    set(options -D --defined-only)  # what a shared library exports
  endif()
  execute_process(COMMAND ${NM} ${options} ${library} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${NM} failed on ${library}")
  endif()
  string(REGEX MATCHALL "[^\n]* TTF_[A-Za-z0-9_]*" found "${symbols}")
  if(found)
    string(REPLACE ";" "\n" found "${found}")
    message(FATAL_ERROR "${library} defines SDL_ttf's names:\n${found}")
  endif()
  string(REGEX MATCHALL "\n" lines "${symbols}")
  list(LENGTH lines count)
  if(count LESS 10)
    message(FATAL_ERROR "${library}: nm listed only ${count} symbols")
  endif()
  message(STATUS "${library}: ${count} symbols, none of SDL_ttf's")
endforeach()
