// windows_command_line.hpp - one argument of a Windows command line, written so that
// the C runtime's parser of the started program reads it back unchanged (genv-run and
// genv-grade start programs with CreateProcessW, which takes one line).
//
// SPDX-License-Identifier: Zlib
#ifndef GENV_TOOLS_WINDOWS_COMMAND_LINE_HPP
#define GENV_TOOLS_WINDOWS_COMMAND_LINE_HPP

#include <cstddef>  // std::size_t
#include <string>   // std::wstring

namespace genv::tools {

// The argument as it is when it is not empty and has no space, tab or quote; otherwise
// in quotes, with a quote, and the backslashes before a quote or before the closing
// one, escaped with backslashes.
inline std::wstring quoted_argument(const std::wstring& arg)
{
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, L'\\');
    return out + L"\"";
}

}  // namespace genv::tools

#endif
