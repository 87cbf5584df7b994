# GenvTesting.cmake - genv_add_test(): a GoogleTest program that runs on an X server of its own.
#
#   genv_add_test(NAME <name> SCREEN <WxH> SOURCES <files...> [LIBS <libs...>] [TIMEOUT <s>]
#                 [ARGS <program arguments...>])
#
# Builds the executable <name> from SOURCES, linked with GoogleTest's main, genv, the
# shared test support (genv_test_support) and LIBS, and registers it as one ctest test
# that runs the whole program under `with-xvfb <WxH>`: a program linking genv starts the
# video system while it initialises, so it cannot even list its tests without a display.
# TIMEOUT (seconds, default 300) only stops a hung program.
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

function(genv_add_test)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME;SCREEN;TIMEOUT" "SOURCES;LIBS;ARGS")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "genv_add_test: unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_NAME OR NOT arg_SOURCES)
    message(FATAL_ERROR "genv_add_test: NAME and SOURCES are required")
  endif()
  if(NOT arg_SCREEN MATCHES "^[1-9][0-9]*x[1-9][0-9]*$")
    message(FATAL_ERROR "genv_add_test(${arg_NAME}): SCREEN must be WIDTHxHEIGHT, got '${arg_SCREEN}'")
  endif()
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 300)
  endif()
  if(NOT GENV_WITH_XVFB)
    message(FATAL_ERROR "genv_add_test: GENV_WITH_XVFB is not set (tests are off?)")
  endif()

  add_executable(${arg_NAME} ${arg_SOURCES})
  target_link_libraries(${arg_NAME} PRIVATE genv_test_support genv::genv ${arg_LIBS} GTest::gtest_main)
  add_test(NAME ${arg_NAME}
           COMMAND ${GENV_WITH_XVFB} ${arg_SCREEN} $<TARGET_FILE:${arg_NAME}> ${arg_ARGS})
  set_tests_properties(${arg_NAME} PROPERTIES
    TIMEOUT ${arg_TIMEOUT}
    ENVIRONMENT "${GENV_TEST_ENVIRONMENT}")
endfunction()
