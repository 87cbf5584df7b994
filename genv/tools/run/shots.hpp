// shots.hpp - a run's shots: the references read in full before the program starts,
// and each shot saved as a PNG and compared with its reference.
//
// SPDX-License-Identifier: Zlib
#ifndef GENV_RUN_SHOTS_HPP
#define GENV_RUN_SHOTS_HPP

#include <string>  // std::string
#include <vector>  // std::vector

#include "options.hpp"   // options
#include "pictures.hpp"  // picture
#include "script.hpp"    // step
#include "verdict.hpp"   // verdict

namespace genv_run {

// Refuses (status 2, refuse) a run whose --expect folder is missing, or one of whose
// references (each shot's, and last.png when there) is missing, broken or larger than
// genv-run reads.
void check_references(const options& o, const std::vector<step>& steps);

// Saves `frame` as OUT/NAME.png and, with --expect, compares it with its reference
// within --tolerance and --max-differing, writing OUT/NAME.diff.png when they differ;
// the shot's result and any failure go into `v` (and a line to standard error).
void save_shot(const options& o, const picture& frame, const std::string& name, verdict& v);

}  // namespace genv_run

#endif
