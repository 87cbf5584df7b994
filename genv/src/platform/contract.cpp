// contract.cpp - every item of platform.hpp referenced from one place, in every place's
// library: an item that a place's files leave out fails the build there, not the first
// program at run time. libgenv.so links with --no-undefined; where genv is a static
// library (Windows, the browser), genv_platform_contract, a program built with the
// library, links this file's table (genv/CMakeLists.txt).
//
// SPDX-License-Identifier: Zlib
#include <cstddef>   // std::size_t
#include <iterator>  // std::size
#include <string>    // std::string

#include "platform/platform.hpp"  // the items

namespace genv::platform {

// The function items, by address. Read only by genv_platform_contract.
extern const void* const contract_functions[];
const void* const contract_functions[] = {
    reinterpret_cast<const void*>(&sdl_over_sdl2),      reinterpret_cast<const void*>(&before_video_start),
    reinterpret_cast<const void*>(&after_video_start),  reinterpret_cast<const void*>(&keyboard_lost),
    reinterpret_cast<const void*>(&system_screen_size), reinterpret_cast<const void*>(&video_failure_note),
    reinterpret_cast<const void*>(&create_file),        reinterpret_cast<const void*>(&window_backend),
    reinterpret_cast<const void*>(&scripted_backend),   reinterpret_cast<const void*>(&current_backend),
    reinterpret_cast<const void*>(&show_frame),
};
extern const std::size_t contract_function_count;
const std::size_t contract_function_count = std::size(contract_functions);

// input_file, whose constructor and destructor have no address: one made and read.
// Called only by genv_platform_contract, with an empty name (which opens nothing).
bool contract_input_file(const std::string& name);
bool contract_input_file(const std::string& name)
{
    const input_file file(name);
    char byte = 0;
    return file.size() > 0 && file.read(0, &byte, 1);
}

}  // namespace genv::platform
