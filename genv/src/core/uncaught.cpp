// uncaught.cpp - the words for an exception no one caught: its type and its what().
// SPDX-License-Identifier: Zlib
#include "uncaught.hpp"

#include <cxxabi.h>  // abi::__cxa_current_exception_type, abi::__cxa_demangle

#include <cstdlib>    // std::free
#include <exception>  // std::current_exception, std::rethrow_exception, std::exception
#include <typeinfo>   // std::type_info

namespace genv::internal {

namespace {

// The type's name as it is written in C++; the mangled name when it cannot be demangled.
std::string type_name(const std::type_info& type)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled != nullptr ? demangled : type.name();
    std::free(demangled);
    return name;
}

// The text on one line: control characters as '?'.
std::string one_line(const char* text)
{
    std::string out;
    for (const char* p = text; *p != '\0'; ++p) out += static_cast<unsigned char>(*p) < 0x20 ? '?' : *p;
    return out;
}

}  // namespace

std::string uncaught_exception_text()
{
    const std::exception_ptr current = std::current_exception();
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (current == nullptr || type == nullptr) return "std::terminate was called";
    std::string text = "an uncaught exception of type " + type_name(*type);
    try {
        std::rethrow_exception(current);
    } catch (const std::exception& e) {
        text += ", what(): " + one_line(e.what());
    } catch (...) {}
    return text;
}

}  // namespace genv::internal
