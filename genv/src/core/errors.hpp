// errors.hpp - the reason for the last failure that genv::last_error() gives
// (library-internal): set by canvas::load_font and groutput::open.
//
// SPDX-License-Identifier: Zlib
#ifndef GENV_ERRORS_HPP
#define GENV_ERRORS_HPP

#include <string>  // std::string

namespace genv::internal {

// The reason, one line without "genv: " and without a line feed; empty after a success.
inline std::string& last_error_text()
{
    static std::string text;
    return text;
}

}  // namespace genv::internal

#endif
