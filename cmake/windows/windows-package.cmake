# windows-package.cmake - installs genv for 64-bit Windows programs (MinGW-w64) as
# one relocatable folder, the one `make windows` zips:
#
#   include/genv/graphics.hpp   genv's header; include/SDL/ SDL 1.2's headers
#   lib/libgenv.a, libSDL.a, libfreetype.a   the static libraries a program links with
#                               (SDL 1.2 is LGPL: with them a program can be relinked)
#   lib/pkgconfig/genv.pc       everything a program needs, found from its own place:
#                                 pkg-config --define-prefix --cflags --libs genv
#   lib/pkgconfig/sdl.pc        SDL 1.2 alone, for programs that call it themselves
#   lib/cmake/genv/             find_package(genv CONFIG) -> genv::genv (= genv::genv_static)
#   licenses/                   SDL's LGPL-2.1, FreeType's FTL; libpng's, zlib's and giflib's
#                               (genv-run.exe's, which installs into bin/ with the demo)
#
# GENV_WINDOWS_DEPS is the prefix of the cross-built SDL and FreeType (see
# cmake/windows/mingw-w64-x86_64.cmake).
include_guard(GLOBAL)

set(genv_deps ${GENV_WINDOWS_DEPS})

# What a program links after libgenv.a: the libraries and the Windows ones they use.
set(GENV_WINDOWS_LIBS SDL freetype)
set(GENV_WINDOWS_SYSTEM_LIBS user32 gdi32 winmm)
list(TRANSFORM GENV_WINDOWS_LIBS PREPEND "-l" OUTPUT_VARIABLE genv_pc_libs)
list(TRANSFORM GENV_WINDOWS_SYSTEM_LIBS PREPEND "-l" OUTPUT_VARIABLE genv_pc_system_libs)
list(JOIN genv_pc_libs " " genv_pc_libs)
list(JOIN genv_pc_system_libs " " genv_pc_system_libs)
configure_file(${CMAKE_CURRENT_LIST_DIR}/genv.pc.in ${CMAKE_CURRENT_BINARY_DIR}/genv.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/genv.pc ${genv_deps}/lib/pkgconfig/sdl.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

configure_file(${CMAKE_CURRENT_LIST_DIR}/genvConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/genvConfig.cmake @ONLY)
genv_install_config()

install(FILES ${genv_deps}/lib/libSDL.a ${genv_deps}/lib/libfreetype.a DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${genv_deps}/include/SDL DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${genv_deps}/share/licenses/ DESTINATION licenses)
