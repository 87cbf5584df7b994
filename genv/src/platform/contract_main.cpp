// contract_main.cpp - genv_platform_contract: a program that links the table of every
// platform item (contract.cpp) from a static genv, so that the build of a place whose
// files miss an item stops at this link. Built, never run by the tests; run, it
// prints how many function items it found.
//
// SPDX-License-Identifier: Zlib
#include <cstddef>  // std::size_t
#include <cstdio>   // std::printf
#include <string>   // std::string

namespace genv::platform {
extern const void* const contract_functions[];
extern const std::size_t contract_function_count;
bool contract_input_file(const std::string& name);
}  // namespace genv::platform

int main()
{
    std::size_t found = 0;
    for (std::size_t i = 0; i < genv::platform::contract_function_count; ++i)
        found += genv::platform::contract_functions[i] != nullptr;
    std::printf("%zu platform functions; input_file %s\n", found,
                genv::platform::contract_input_file("") ? "read a file" : "opened nothing");
    return 0;
}
