# sdl_calls_test.cmake - the list of SDL calls genv's core may use holds: the browser's
# SDL defines each function on it, and none is SDL_ttf's (the core's text goes through
# genv's own calls); in a source of the core, a call off the list fails to compile,
# naming the call, and the calls on it compile.
#
#   cmake -DCXX=<compiler> -DHEADER=<generated sdl_calls.h> -DLIST=<sdl_calls.txt>
#         -DSDL_WEB=<sdl_web.cpp> -DFLAGS=<SDL's cflags>
#         -DWORK=<scratch dir> -P sdl_calls_test.cmake
#
# SPDX-License-Identifier: Zlib

cmake_policy(SET CMP0057 NEW)  # if(IN_LIST)
foreach(var CXX HEADER LIST SDL_WEB WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "sdl_calls_test: -D${var}=... is required")
  endif()
endforeach()
file(MAKE_DIRECTORY ${WORK})
set(failures "")

# Every function on the list is defined where no SDL library is: a line that starts
# with its return type and has the name before an opening parenthesis.
file(READ ${SDL_WEB} sdl_web)
file(STRINGS ${LIST} lines REGEX "^[A-Za-z]")
foreach(line IN LISTS lines)
  string(REGEX MATCH "^[A-Za-z_0-9]+" name "${line}")
  if(line MATCHES " macro$")
    continue()
  endif()
  if(name MATCHES "^TTF_")
    list(APPEND failures "${name} is on the list, but the core's text goes through text/truetype.hpp")
  elseif(NOT sdl_web MATCHES "\n[A-Za-z][^\n;]* \\**${name}\\(")
    list(APPEND failures "${name} is on the list but sdl_web.cpp does not define it")
  endif()
endforeach()

# compile(<name> <statement> <result var> <output var>): a core source's function body,
# compiled (syntax only) with the generated header first, as the build does.
separate_arguments(flags UNIX_COMMAND "${FLAGS}")
function(compile name body result output)
  set(file ${WORK}/${name}.cpp)
  file(WRITE ${file} "void f(SDL_Surface* s)\n{\n    static_cast<void>(s);\n    ${body};\n}\n")
  execute_process(COMMAND ${CXX} -std=c++17 -fsyntax-only ${flags} -include ${HEADER} ${file}
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(${result} ${code} PARENT_SCOPE)
  set(${output} "${out}" PARENT_SCOPE)
endfunction()

# Off the list: a function, one behind an object-like macro (SDL_malloc is malloc), a
# function-like macro and two text calls; each must fail as a poisoned name.
set(off_list "SDL_GL_SwapBuffers()" "SDL_malloc(4)" "SDL_LoadBMP(\"a.bmp\")" "TTF_SetFontStyle(nullptr, 0)"
    "TTF_Init()")
# On it: functions, a macro over one (SDL_BlitSurface is SDL_UpperBlit), a listed macro.
set(on_list "SDL_ShowCursor(1)" "SDL_BlitSurface(s, nullptr, s, nullptr)" "SDL_MUSTLOCK(s)" "SDL_GetTicks()")
set(n 0)
foreach(body IN LISTS off_list on_list)
  math(EXPR n "${n} + 1")
  string(REGEX MATCH "^[A-Za-z_0-9]+" call "${body}")
  compile(call_${n} "${body}" code out)
  if(body IN_LIST on_list)
    if(NOT code EQUAL 0)
      list(APPEND failures "${body} is on the list but did not compile:\n${out}")
    endif()
  elseif(code EQUAL 0)
    list(APPEND failures "${body} compiled in the core")
  elseif(NOT out MATCHES "poisoned" OR NOT out MATCHES "${call}")
    list(APPEND failures "${body} failed, but not as a call off the list:\n${out}")
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
