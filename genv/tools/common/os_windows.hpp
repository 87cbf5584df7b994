// os_windows.hpp - what the tools' Windows files share beyond os.hpp: UTF-8 to the
// system's UTF-16 and back, the system's words for an error, a command line from
// arguments, and a Job object that ends everything in it when the tool lets it go.
//
// SPDX-License-Identifier: Zlib
#ifndef GENV_TOOLS_OS_WINDOWS_HPP
#define GENV_TOOLS_OS_WINDOWS_HPP

#include <windows.h>  // HANDLE, DWORD

#include <string>  // std::string, std::wstring
#include <vector>  // std::vector

namespace genv::tools {

// UTF-8 as UTF-16, and back ("" for "").
std::wstring widen(const std::string& text);
std::string narrow(const std::wstring& text);

// The system's text for an error code, UTF-8, without its line end and full stop.
std::string system_message(DWORD code);

// The arguments as one command line that the C run-time of the started program splits
// back into them (quoted_argument, windows_command_line.hpp).
std::wstring command_line(const std::vector<std::string>& argv);

// A new Job object that ends every process in it when its last handle is closed;
// null (GetLastError) when it cannot be made.
HANDLE new_job();

}  // namespace genv::tools

#endif
