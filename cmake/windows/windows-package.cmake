# windows-package.cmake - installs genv for 64-bit Windows programs (MinGW-w64) as
# one relocatable folder, the one `make windows` zips:
#
#   include/genv/graphics.hpp   genv's header; include/SDL/ SDL 1.2's headers
#   lib/libgenv.a, libSDL.a, libfreetype.a   the static libraries a program links with
#                               (SDL 1.2 is LGPL: with them a program can be relinked)
#   lib/pkgconfig/genv.pc       everything a program needs, found from its own place:
#                                 pkg-config --define-prefix --cflags --libs genv
#   lib/pkgconfig/sdl.pc        SDL 1.2 alone, for programs that call it themselves
#   lib/cmake/genv/             find_package(genv CONFIG) -> genv::genv (= genv::genv_static),
#                               compiled from src/genv/ by the program's own compiler; and
#                               the toolchain file for cross-building on Linux
#   src/genv/                   genv's sources for Windows
#   starter/                    a project to start from: main.cpp, CMakeLists.txt, build.cmd,
#                               build.sh, a Code::Blocks project and .vscode/
#   licenses/                   genv's own (genv.txt, the zlib license); SDL's LGPL-2.1,
#                               FreeType's FTL; libpng's, zlib's and giflib's (genv-run.exe's,
#                               which installs into bin/ with the demo)
#
# The command lines, the starter's scripts and project files and README.txt are made
# from the one set of flags below. The shipped libraries carry no debugging information.
#
# GENV_WINDOWS_DEPS is the prefix of the cross-built SDL and FreeType (see
# cmake/windows/mingw-w64-x86_64.cmake).
#
# SPDX-License-Identifier: Zlib
include_guard(GLOBAL)

set(genv_deps ${GENV_WINDOWS_DEPS})

# What a program links after libgenv.a: the libraries and the Windows ones they use.
set(GENV_WINDOWS_LIBS SDL freetype)
set(GENV_WINDOWS_SYSTEM_LIBS user32 gdi32 winmm)
list(TRANSFORM GENV_WINDOWS_LIBS PREPEND "-l" OUTPUT_VARIABLE genv_pc_libs)
list(TRANSFORM GENV_WINDOWS_SYSTEM_LIBS PREPEND "-l" OUTPUT_VARIABLE genv_pc_system_libs)
list(JOIN genv_pc_libs " " genv_pc_libs)
list(JOIN genv_pc_system_libs " " genv_pc_system_libs)

# genv's sources as the program's own compiler builds them (relative to src/genv/), and
# the folders they and a program include from (relative to the package folder).
# The sources are the library's own, as genv/CMakeLists.txt chose them for Windows.
get_target_property(genv_object_sources genv_objects SOURCES)
set(GENV_WINDOWS_SOURCES "")
foreach(source IN LISTS genv_object_sources)
  get_filename_component(source ${source} ABSOLUTE BASE_DIR ${PROJECT_SOURCE_DIR}/genv)
  file(RELATIVE_PATH source ${PROJECT_SOURCE_DIR}/genv/src ${source})
  list(APPEND GENV_WINDOWS_SOURCES ${source})
endforeach()
set(genv_source_includes include/genv include/SDL include/freetype2 src/genv)
set(genv_program_include include/genv)
# genv.pc also names the sources, their flags and what a program built from them links
# with (genv-grade compiles them with a student's compiler that libgenv.a does not fit).
list(JOIN GENV_WINDOWS_SOURCES " " genv_pc_sources)
set(genv_pc_source_cflags "")
foreach(dir IN LISTS genv_source_includes)
  string(APPEND genv_pc_source_cflags " -I\${prefix}/${dir}")
endforeach()
string(STRIP "${genv_pc_source_cflags}" genv_pc_source_cflags)
configure_file(${CMAKE_CURRENT_LIST_DIR}/genv.pc.in ${CMAKE_CURRENT_BINARY_DIR}/genv.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/genv.pc ${genv_deps}/lib/pkgconfig/sdl.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
configure_file(${CMAKE_CURRENT_LIST_DIR}/genvConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/genvConfig.cmake @ONLY)
genv_install_config()

install(FILES ${genv_deps}/lib/libSDL.a ${genv_deps}/lib/libfreetype.a DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${genv_deps}/include/SDL DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${genv_deps}/share/licenses/ DESTINATION licenses)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION licenses RENAME genv.txt)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/genv/src/ DESTINATION src/genv
  FILES_MATCHING PATTERN "*.cpp" PATTERN "*.hpp" PATTERN "*.inc"
  PATTERN web EXCLUDE PATTERN tests EXCLUDE PATTERN desktop.cpp EXCLUDE PATTERN posix.cpp EXCLUDE
  PATTERN web.cpp EXCLUDE PATTERN sdl_screen.cpp EXCLUDE PATTERN truetype_sdl_ttf.cpp EXCLUDE)
install(DIRECTORY ${genv_deps}/include/freetype2 DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake DESTINATION ${GENV_INSTALL_CMAKEDIR})

# genv_windows_words(OUT FORMAT ITEMS...): each item put into FORMAT in place of {}, the
# results joined by spaces.
function(genv_windows_words out format)
  set(words "")
  foreach(item IN LISTS ARGN)
    string(REPLACE "{}" "${item}" word "${format}")
    list(APPEND words "${word}")
  endforeach()
  list(JOIN words " " words)
  set(${out} "${words}" PARENT_SCOPE)
endfunction()

# The flags, in each syntax the files use: %GENV% (cmd.exe), $GENV (PowerShell), $genv
# or $GENV (shells) stand for the package folder, paths in the project files are
# relative to starter/. The command lines and the scripts' builds add -s: the compiler's
# own run-time libraries carry debugging information, 0.9 MB of a program. The scripts'
# debug builds (build.cmd debug, VS Code's F5) take -g -O0 in its place.
set(genv_objects "")
foreach(src IN LISTS GENV_WINDOWS_SOURCES)
  get_filename_component(name ${src} NAME_WE)
  list(APPEND genv_objects ${name}.o)
endforeach()
list(TRANSFORM GENV_WINDOWS_SYSTEM_LIBS PREPEND "-l" OUTPUT_VARIABLE genv_system_words)
list(JOIN genv_system_words " " genv_system_words)
set(genv_link_words "-static ${genv_pc_libs} ${genv_system_words}")
set(genv_prebuilt_words
    "-static -Wl,--whole-archive -lgenv -Wl,--no-whole-archive ${genv_pc_libs} ${genv_system_words}")
string(REPLACE "/" "\\" genv_win_sources "${GENV_WINDOWS_SOURCES}")
genv_windows_words(GENV_CMD_SOURCES "{}" ${genv_win_sources})
genv_windows_words(GENV_SH_SOURCES "{}" ${GENV_WINDOWS_SOURCES})
genv_windows_words(GENV_CMD_OBJECTS "\"%OUT%\\{}\"" ${genv_objects})
genv_windows_words(GENV_SH_OBJECTS "\"\$out/{}\"" ${genv_objects})
string(REPLACE "/" "\\" genv_win_source_includes "${genv_source_includes}")
genv_windows_words(GENV_CMD_SOURCE_FLAGS "-I\"%GENV%\\{}\"" ${genv_win_source_includes})
genv_windows_words(GENV_SH_SOURCE_FLAGS "-I\"\$genv/{}\"" ${genv_source_includes})
genv_windows_words(GENV_CMD_INCLUDE_LIST "%GENV%\\{}" ${genv_win_source_includes})
set(GENV_CMD_PROGRAM_FLAGS "-I\"%GENV%\\include\\genv\"")
set(GENV_SH_PROGRAM_FLAGS "-I\"\$genv/include/genv\"")
set(GENV_CMD_LINK_FLAGS "-L\"%GENV%\\lib\" ${genv_link_words}")
set(GENV_SH_LINK_FLAGS "-L\"\$genv/lib\" ${genv_link_words}")
set(GENV_CMD_PREBUILT_FLAGS "-L\"%GENV%\\lib\" ${genv_prebuilt_words} -s")
set(GENV_PS_PREBUILT_FLAGS "\"-L\$GENV\\lib\" ${genv_prebuilt_words} -s")
set(GENV_SH_PREBUILT_FLAGS "-L\"\$GENV/lib\" ${genv_prebuilt_words} -s")
# Code::Blocks: one element per folder and option, paths relative to starter/.
genv_windows_words(GENV_CBP_INCLUDES "<Add directory=\"..\\{}\" />" ${genv_win_source_includes})
set(GENV_CBP_LIBDIR "<Add directory=\"..\\lib\" />")
separate_arguments(genv_link_list UNIX_COMMAND "${genv_link_words}")
genv_windows_words(GENV_CBP_LINK "<Add option=\"{}\" />" ${genv_link_list})
genv_windows_words(GENV_CBP_UNITS "<Unit filename=\"..\\src\\genv\\{}\" />" ${genv_win_sources})
string(REPLACE "\" /> <" "\" />\n\t\t\t<" GENV_CBP_INCLUDES "${GENV_CBP_INCLUDES}")
string(REPLACE "\" /> <" "\" />\n\t\t\t<" GENV_CBP_LINK "${GENV_CBP_LINK}")
string(REPLACE "\" /> <" "\" />\n\t\t<" GENV_CBP_UNITS "${GENV_CBP_UNITS}")
# VS Code's include path: JSON strings.
genv_windows_words(GENV_JSON_INCLUDES "\"\${workspaceFolder}/../{}\"," ${genv_source_includes})
string(REGEX REPLACE ",$" "" GENV_JSON_INCLUDES "${GENV_JSON_INCLUDES}")
string(REPLACE "\", \"" "\",\n                \"" GENV_JSON_INCLUDES "${GENV_JSON_INCLUDES}")
set(GENV_LINK_WORDS "${genv_link_words}")
set(GENV_PREBUILT_WORDS "${genv_prebuilt_words}")

set(genv_starter ${CMAKE_CURRENT_LIST_DIR}/starter)
foreach(f main.cpp CMakeLists.txt build.cmd build.sh first.cbp .vscode/tasks.json .vscode/launch.json
          .vscode/c_cpp_properties.json)
  configure_file(${genv_starter}/${f}.in ${CMAKE_CURRENT_BINARY_DIR}/starter/${f} @ONLY)
endforeach()
# The folder's name, as README.txt's paths show it (make windows passes the folder).
if(GENV_WINDOWS_PACKAGE)
  get_filename_component(GENV_PACKAGE_FOLDER "${GENV_WINDOWS_PACKAGE}" NAME)
else()
  set(GENV_PACKAGE_FOLDER genv-windows-x86_64)
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/README.txt.in ${CMAKE_CURRENT_BINARY_DIR}/README.txt @ONLY)
install(DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/starter DESTINATION .
  USE_SOURCE_PERMISSIONS)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt DESTINATION .)
