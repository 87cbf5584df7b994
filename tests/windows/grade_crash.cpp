// grade_crash.cpp - a submission for genv-grade.exe's test under Wine that writes through
// a null pointer at once. It is no genv program: SDL 1.2, which genv starts before main,
// turns a crash into exit status 3 on Windows, and genv-grade is to see the crash itself.
//
// SPDX-License-Identifier: Zlib
int main()
{
    volatile int* nowhere = nullptr;
    *nowhere = 1;
    return 0;
}
