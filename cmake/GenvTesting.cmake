# GenvTesting.cmake - genv_add_test(): a GoogleTest program and where it runs, declared
# in one place.
#
#   genv_add_test(NAME <name> {SCREEN <WxH> | NO_WINDOW} SOURCES <files...>
#                 [LIBS <libs...>] [INCLUDES <dirs...>] [DEFINES <NAME=value...>]
#                 [TIMEOUT <s>] [ARGS <arguments...>]
#                 [LABELS <labels...>] [NOT_ON <place> <why> ...]
#                 [EXCEPT_ON wine <gtest filter> <why> ...])
#
# Builds the executable <name> from SOURCES, linked with GoogleTest's main, genv, the
# shared test support (genv_test_support) and LIBS, and registers it as one ctest test.
# SCREEN runs the whole program under `with-xvfb <WxH>`: a program linking genv starts
# the video service while it initialises, so it cannot even list its tests without
# one. NO_WINDOW runs it without an X server, on SDL's dummy video driver (a screen of
# 1024 x 768), for programs that draw only into canvases. TIMEOUT (seconds, default
# 300) only stops a hung program.
#
# A test runs everywhere unless it says where not, and why:
#   native    every tree on this machine (always)
#   compat    the trees on sdl12-compat (make test-compat, test-compat-dev); a test
#             NOT_ON compat gets the label not_on_compat, which those runs leave out
#   wine      the Windows tree under Wine (make test-windows), which builds every
#             test not NOT_ON wine from the same declaration; EXCEPT_ON wine leaves
#             out the cases of a gtest filter there (EXCEPT_ON wine "A.b:C.d" "why")
#   memcheck  valgrind's memcheck over the program, on an X server of its SCREEN size
#             or the dummy driver (the memcheck test, tests/CMakeLists.txt; the global
#             property GENV_MEMCHECK_PROGRAMS holds SCREEN:program or dummy:program)
# A test registered with add_test instead says why it runs only where it does,
# genv_test_here_only(<test> <why>), and which of make check's rounds it is in,
# genv_test_label(<test> <targets> check|slow ...).
#
# LABELS are free: `text` marks the tests of TrueType text (`ctest -L text`), `once`
# those the normal tree alone runs (below). Every test is `check` or `slow`: `check` when
# it needs neither a real program's window nor minutes (make check runs those), `slow`
# otherwise (over half a minute, a whole program's run, a benchmark); genv_add_test gives
# `check` unless LABELS says `slow`. For each label L the target tests_L builds what its
# tests run. genv_check_test_places() stops the configuration when a test of any folder
# of the project did not say where it runs, or is neither `check` nor `slow`.
#
# SPDX-License-Identifier: Zlib
include_guard(GLOBAL)

# Environment of every test. In a sanitized build, the sanitizers print stacks, and
# leaks that libX11 keeps until exit are not reported; spawned programs inherit it.
set(GENV_TEST_ENVIRONMENT "")
get_filename_component(genv_lsan_supp ${CMAKE_CURRENT_LIST_DIR}/../tests/lsan.supp ABSOLUTE)
if(GENV_SANITIZE)
  set(GENV_TEST_ENVIRONMENT
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "LSAN_OPTIONS=suppressions=${genv_lsan_supp}")
endif()
# Where a test may be said not to run.
set(genv_test_places compat wine memcheck)
# The label `once`: a test whose outcome rests only on the sources and on the files this
# tree builds and installs (compiled code, packages, the docs' code), not on which SDL 1.2
# library its programs load nor on the sanitizers. make test runs it in the normal tree on
# the classic SDL 1.2 and leaves it out of that tree's run on sdl12-compat (make
# test-compat) and of the sanitized tree (make test-asan); the tree built against
# sdl12-compat's headers keeps it, its build being another.

# genv_test_label(<test> <targets> <labels...>): the labels on the test, and the
# targets (one, or a list: the programs and libraries it runs) among those that each
# label's tests_<label> target builds.
function(genv_test_label test targets)
  set_property(TEST ${test} APPEND PROPERTY LABELS ${ARGN})
  if("check" IN_LIST ARGN OR "slow" IN_LIST ARGN)
    set_property(GLOBAL APPEND PROPERTY GENV_ROUND_TESTS ${test})
  endif()
  foreach(label IN LISTS ARGN)
    if(NOT TARGET tests_${label})
      add_custom_target(tests_${label})
    endif()
    if(targets)  # a test that runs only what is already there names none ("")
      add_dependencies(tests_${label} ${targets})
    endif()
  endforeach()
endfunction()

function(genv_test_here_only test why)
  if(why STREQUAL "")
    message(FATAL_ERROR "genv_test_here_only(${test}): the reason is empty")
  endif()
  set_property(GLOBAL APPEND PROPERTY GENV_DECLARED_TESTS ${test})
endfunction()

# genv_check_test_places(): every test of the project's folders (all of them, walked
# from the top) was declared and is in one of make check's rounds.
function(genv_check_test_places)
  get_property(declared GLOBAL PROPERTY GENV_DECLARED_TESTS)
  get_property(rounds GLOBAL PROPERTY GENV_ROUND_TESTS)
  set(dirs ${PROJECT_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir IN LISTS subdirs)
      string(FIND "${subdir}/" "${PROJECT_SOURCE_DIR}/" at)
      if(at EQUAL 0)  # not GoogleTest's sources, added for cross builds
        list(APPEND dirs ${subdir})
      endif()
    endforeach()
    get_property(tests DIRECTORY ${dir} PROPERTY TESTS)
    foreach(test IN LISTS tests)
      if(NOT test IN_LIST declared)
        message(FATAL_ERROR "the test ${test} (${dir}) does not say where it runs: declare it with "
                            "genv_add_test, or say why not with genv_test_here_only (cmake/GenvTesting.cmake)")
      endif()
      if(NOT test IN_LIST rounds)
        message(FATAL_ERROR "the test ${test} (${dir}) is in neither round: genv_test_label(${test} "
                            "<targets it runs> check) or slow (cmake/GenvTesting.cmake)")
      endif()
    endforeach()
  endwhile()
endfunction()

function(genv_add_test)
  cmake_parse_arguments(PARSE_ARGV 0 arg "NO_WINDOW" "NAME;SCREEN;TIMEOUT"
                        "SOURCES;LIBS;INCLUDES;DEFINES;ARGS;LABELS;NOT_ON;EXCEPT_ON")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "genv_add_test: unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_NAME OR NOT arg_SOURCES)
    message(FATAL_ERROR "genv_add_test: NAME and SOURCES are required")
  endif()
  if(arg_NO_WINDOW AND arg_SCREEN)
    message(FATAL_ERROR "genv_add_test(${arg_NAME}): SCREEN and NO_WINDOW exclude each other")
  elseif(NOT arg_NO_WINDOW AND NOT arg_SCREEN MATCHES "^[1-9][0-9]*x[1-9][0-9]*$")
    message(FATAL_ERROR "genv_add_test(${arg_NAME}): SCREEN must be WIDTHxHEIGHT, got '${arg_SCREEN}'")
  endif()
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 300)
  endif()

  # NOT_ON: place-reason pairs; EXCEPT_ON: place-filter-reason triples (a reason left
  # out shows as an empty one).
  set(not_on "")
  while(arg_NOT_ON)
    list(POP_FRONT arg_NOT_ON place why)
    if(NOT place IN_LIST genv_test_places OR why STREQUAL "")
      message(FATAL_ERROR "genv_add_test(${arg_NAME}): NOT_ON ${place} '${why}': the place must be one "
                          "of ${genv_test_places}, the reason not empty")
    endif()
    list(APPEND not_on ${place})
  endwhile()
  set(wine_filter "")
  while(arg_EXCEPT_ON)
    list(POP_FRONT arg_EXCEPT_ON place filter why)
    if(NOT place STREQUAL "wine" OR why STREQUAL "")
      message(FATAL_ERROR "genv_add_test(${arg_NAME}): EXCEPT_ON wine <filter> <reason>, got ${place} '${why}'")
    endif()
    list(APPEND wine_filter ${filter})
  endwhile()

  set_property(GLOBAL APPEND PROPERTY GENV_DECLARED_TESTS ${arg_NAME})
  if(WIN32)
    # The Windows tree: the program for Wine, its few POSIX calls from posix_calls.hpp.
    if("wine" IN_LIST not_on)
      return()
    endif()
    add_executable(${arg_NAME} ${arg_SOURCES})
    target_include_directories(${arg_NAME} PRIVATE ${arg_INCLUDES})
    target_compile_definitions(${arg_NAME} PRIVATE ${arg_DEFINES})
    target_link_libraries(${arg_NAME} PRIVATE genv_test_support ${arg_LIBS} GTest::gtest_main)
    target_compile_options(${arg_NAME} PRIVATE
      -include ${PROJECT_SOURCE_DIR}/tests/windows/posix_calls.hpp)
    set(args ${arg_ARGS})
    if(wine_filter)
      list(JOIN wine_filter ":" filter)
      list(APPEND args --gtest_filter=-${filter})
    endif()
    add_test(NAME ${arg_NAME} COMMAND ${arg_NAME} ${args})
    set_tests_properties(${arg_NAME} PROPERTIES TIMEOUT ${arg_TIMEOUT})
    return()
  endif()

  if(NOT GENV_WITH_XVFB)
    message(FATAL_ERROR "genv_add_test: GENV_WITH_XVFB is not set (tests are off?)")
  endif()
  add_executable(${arg_NAME} ${arg_SOURCES})
  target_include_directories(${arg_NAME} PRIVATE ${arg_INCLUDES})
  target_compile_definitions(${arg_NAME} PRIVATE ${arg_DEFINES})
  target_link_libraries(${arg_NAME} PRIVATE genv_test_support genv::genv ${arg_LIBS} GTest::gtest_main)
  set(environment ${GENV_TEST_ENVIRONMENT})
  if(arg_NO_WINDOW)
    add_test(NAME ${arg_NAME} COMMAND $<TARGET_FILE:${arg_NAME}> ${arg_ARGS})
    list(APPEND environment SDL_VIDEODRIVER=dummy DISPLAY=)
  else()
    add_test(NAME ${arg_NAME}
             COMMAND ${GENV_WITH_XVFB} ${arg_SCREEN} $<TARGET_FILE:${arg_NAME}> ${arg_ARGS})
  endif()
  set_tests_properties(${arg_NAME} PROPERTIES
    TIMEOUT ${arg_TIMEOUT}
    ENVIRONMENT "${environment}")

  set(labels ${arg_LABELS})
  if(NOT "slow" IN_LIST labels)
    list(APPEND labels check)
  endif()
  if("compat" IN_LIST not_on)
    list(APPEND labels not_on_compat)
  endif()
  if(labels)
    genv_test_label(${arg_NAME} ${arg_NAME} ${labels})
  endif()
  if(NOT "memcheck" IN_LIST not_on)
    if(arg_NO_WINDOW)
      set(arg_SCREEN dummy)
    endif()
    set_property(GLOBAL APPEND PROPERTY GENV_MEMCHECK_PROGRAMS ${arg_SCREEN}:$<TARGET_FILE:${arg_NAME}>)
  endif()
endfunction()
