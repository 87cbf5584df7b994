// windows_wildcards.hpp - `*` and `?` in a command-line word matched against the file
// system, as a POSIX shell does before a program starts and cmd.exe does not (genv-run's
// program words and genv-grade's submissions on Windows).
//
// SPDX-License-Identifier: Zlib
#ifndef GENV_TOOLS_WINDOWS_WILDCARDS_HPP
#define GENV_TOOLS_WINDOWS_WILDCARDS_HPP

#include <windows.h>  // FindFirstFileW, FindNextFileW

#include <algorithm>  // std::sort
#include <cstddef>    // std::size_t
#include <cwctype>    // std::towlower
#include <string>     // std::wstring
#include <vector>     // std::vector

namespace genv::tools {

// True when `name` matches `pattern` (`*` any run of characters, `?` one), letters
// compared without case, as Windows compares names.
inline bool wildcard_match(const std::wstring& pattern, const std::wstring& name)
{
    const auto same = [](wchar_t a, wchar_t b) {
        return std::towlower(static_cast<std::wint_t>(a)) == std::towlower(static_cast<std::wint_t>(b));
    };
    std::size_t p = 0, n = 0, star = std::wstring::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == L'?' || (pattern[p] != L'*' && same(pattern[p], name[n])))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == L'*') {
            star = p++;
            resume = n;
        } else if (star != std::wstring::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*') ++p;
    return p == pattern.size();
}

// The paths that `word` names when its parts hold `*` or `?` (each part matched in the
// folders the parts before it name; `.` and `..` never match), sorted within each
// folder, the word's own separators kept; the word alone when it has no wildcard or
// nothing matches, as a POSIX shell leaves it.
inline std::vector<std::wstring> expand_wildcards(const std::wstring& word)
{
    if (word.find_first_of(L"*?") == std::wstring::npos) return {word};
    std::vector<std::wstring> found{L""};
    std::size_t at = 0;
    while (at <= word.size() && !found.empty()) {
        const std::size_t end = std::min(word.find_first_of(L"/\\", at), word.size());
        const std::wstring part = word.substr(at, end - at);
        const std::wstring separator = end < word.size() ? word.substr(end, 1) : L"";
        std::vector<std::wstring> next;
        for (const std::wstring& folder : found) {
            if (part.find_first_of(L"*?") == std::wstring::npos) {
                next.push_back(folder + part + separator);
                continue;
            }
            std::vector<std::wstring> names;
            WIN32_FIND_DATAW entry;
            const HANDLE list = FindFirstFileW((folder.empty() ? L".\\*" : folder + L"*").c_str(), &entry);
            if (list == INVALID_HANDLE_VALUE) continue;
            do {
                const std::wstring name = entry.cFileName;
                const bool is_folder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
                if (name != L"." && name != L".." && (separator.empty() || is_folder)
                    && wildcard_match(part, name))
                    names.push_back(name);
            } while (FindNextFileW(list, &entry));
            FindClose(list);
            std::sort(names.begin(), names.end());
            for (const std::wstring& name : names) next.push_back(folder + name + separator);
        }
        found.swap(next);
        at = end + 1;
    }
    if (found.empty()) return {word};
    return found;
}

}  // namespace genv::tools

#endif
