// clashes.hpp - the names of the files a run reads and writes, checked against one
// another before the program starts, so that a run never compares its shots with
// themselves nor overwrites what it reads.
//
// SPDX-License-Identifier: Zlib
#ifndef GENV_RUN_CLASHES_HPP
#define GENV_RUN_CLASHES_HPP

#include <string>  // std::string
#include <vector>  // std::vector

#include "options.hpp"  // options
#include "script.hpp"   // step

namespace genv_run {

// The folder a file is in ("." for a bare name; "/" for one in the root).
std::string folder_of(const std::string& file);
// The last part of a name, after its last slash or backslash.
std::string file_name(const std::string& file);

// Refuses (status 2, refuse) a run whose --gif, --output or --result file is the
// script, the program, the --stdin file, a folder or device, in the --expect folder, a
// shot's file or another of them; --out that is --expect; an existing --gif that is no
// GIF; a --stdin that is no regular file.
void refuse_clashes(const options& o, const std::vector<step>& steps);

}  // namespace genv_run

#endif
