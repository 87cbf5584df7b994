// compile.hpp - the flags a genv program is built with: read from the genv.pc of the
// genv that genv-grade belongs to (its own folder's ../lib/pkgconfig, as installed; the
// build tree has one of the same form).
//
// SPDX-License-Identifier: Zlib
#ifndef GENV_GRADE_COMPILE_HPP
#define GENV_GRADE_COMPILE_HPP

#include <filesystem>  // std::filesystem::path
#include <string>      // std::string
#include <vector>      // std::vector

namespace genv_grade {

struct build_flags {
    std::vector<std::string> cflags;  // before the sources
    std::vector<std::string> libs;    // after them
    // genv's own sources, where genv.pc names them (the Windows package's): to be
    // compiled by the student's compiler with source_cflags, a program then linked with
    // their objects and source_libs instead of libs. Empty elsewhere.
    std::vector<std::string> sources;  // paths
    std::vector<std::string> source_cflags, source_libs;
};

// genv.pc beside genv-grade (`bin_to_pc`: the way from its bin folder to the folder
// of genv.pc); empty when there is none.
std::filesystem::path find_genv_pc(const std::filesystem::path& executable, const std::string& bin_to_pc);

// The Cflags and Libs of a pkg-config file, its variables (and ${pcfiledir}) expanded;
// and genv's sources when it names them (the variables srcdir, sources, sources_cflags
// and sources_libs).
// Requires lines are not followed: genv's shared module needs nothing more to compile and
// link a program, and the Windows one lists every library itself. Throws
// std::runtime_error when the file cannot be read.
build_flags read_pc(const std::filesystem::path& pc);

}  // namespace genv_grade

#endif
