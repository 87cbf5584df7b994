# stream_misuse_test.cmake - streaming a value that is no drawing operator into a canvas
# fails to compile with a message naming the fix, and every drawing operator compiles;
# a compiler set to a standard before C++17 stops at the header with a message naming
# -std=c++17 (with the compiler given and with clang++, when CLANG names one).
#
#   cmake -DCXX=<compiler> [-DCLANG=<clang++>] -DINCLUDE=<dir of graphics.hpp> -DWORK=<scratch dir>
#         -P stream_misuse_test.cmake
#
# SPDX-License-Identifier: Zlib

foreach(var CXX INCLUDE WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "stream_misuse_test: -D${var}=... is required")
  endif()
endforeach()
file(MAKE_DIRECTORY ${WORK})

# compile(<name> <statements> <result var> <output var> [<compiler> <standard>]): compiles
# a function body that uses the header, syntax only (by default with CXX, as C++17).
function(compile name body result output)
  set(compiler ${CXX})
  set(standard c++17)
  if(ARGC GREATER 4)
    set(compiler ${ARGV4})
    set(standard ${ARGV5})
  endif()
  set(file ${WORK}/${name}.cpp)
  file(WRITE ${file} "#include \"graphics.hpp\"\n#include <string>\nusing namespace genv;\nvoid f(canvas& c)\n{\n    ${body}\n}\n")
  execute_process(COMMAND ${compiler} -std=${standard} -fsyntax-only -Wall -Wextra -I${INCLUDE} ${file}
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(${result} ${code} PARENT_SCOPE)
  set(${output} "${out}" PARENT_SCOPE)
endfunction()

# Each of these must fail, and the message must show both fixes (clang escapes quotes).
# Entries are name|statement, without the semicolon (it would split the list).
set(misuses
  "string_literal|gout << \"Hello\""
  "int|gout << 42"
  "std_string|c << std::string(\"Hello\")"
  "double|gout << move_to(1, 2) << 3.5 << dot"
  "char|c << 'A'")
set(failures "")
foreach(entry IN LISTS misuses)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 body)
  compile(${name} "${body};" code out)
  if(code EQUAL 0)
    string(APPEND failures "`${body}` compiled\n")
  elseif(NOT out MATCHES "text\\(\\\\?\"Hello\\\\?\"\\)" OR NOT out MATCHES "text\\(std::to_string\\(42\\)\\)")
    string(APPEND failures "`${body}` failed without naming the fix:\n${out}\n")
  endif()
endforeach()

# Every operator the header offers, a lambda and a plain function taking a canvas&.
compile(operators "c << color(1, 2, 3) << move_to(1, 2) << move_to(1.5, -2.5) << line_to(3u, 4) << box(2, 2) << dot << refresh;
    const text named(\"named\");
    gout << text(\"Hello\") << text(std::to_string(42)) << text('A' + 1) << text(0) << named;
    c << [](canvas& out) { out.draw_dot(); } << [](canvas& out) { out.move_point(1, 1); };" code out)
if(NOT code EQUAL 0)
  string(APPEND failures "the drawing operators did not compile:\n${out}\n")
endif()

# Before C++17 the first error is the header's own, naming the option; C++20 is fine.
set(compilers ${CXX})
if(CLANG)
  list(APPEND compilers ${CLANG})
endif()
foreach(compiler IN LISTS compilers)
  get_filename_component(cname ${compiler} NAME)
  foreach(standard c++11 c++14)
    compile(old_${cname}_${standard} "gout << dot;" code out ${compiler} ${standard})
    string(REGEX MATCH "error[^\n]*" first_error "${out}")
    if(code EQUAL 0)
      string(APPEND failures "${cname} -std=${standard} compiled the header\n")
    elseif(NOT first_error MATCHES "genv needs C\\+\\+17.*-std=c\\+\\+17")
      string(APPEND failures "${cname} -std=${standard}: the first error does not name -std=c++17:\n${out}\n")
    endif()
  endforeach()
  compile(new_${cname} "gout << move_to(1.5, 2) << text(0) << dot;" code out ${compiler} c++20)
  if(NOT code EQUAL 0)
    string(APPEND failures "${cname} -std=c++20 did not compile the header:\n${out}\n")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "stream_misuse_test: every misuse names the fix; every operator compiles; "
               "before C++17 (${compilers}) the header asks for -std=c++17")
