// uncaught.hpp - the words for an exception no one caught (library-internal), the same
// on every platform whose terminate handler names it (platform/desktop.cpp, windows.cpp).
//
// SPDX-License-Identifier: Zlib
#ifndef GENV_UNCAUGHT_HPP
#define GENV_UNCAUGHT_HPP

#include <string>  // std::string

namespace genv::internal {

// Called from a terminate handler: "an uncaught exception of type T, what(): W" for the
// exception being handled (what() only for a std::exception; T as the compiler names it,
// demangled), or "std::terminate was called" when there is none (a throw from a noexcept
// function, a destructor during unwinding, a joinable std::thread destroyed). One line:
// control characters of what() become '?'.
std::string uncaught_exception_text();

}  // namespace genv::internal

#endif
