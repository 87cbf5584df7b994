// open_window.cpp - a program that only opens a window: status 0 when it opened, 2 when not.
// SPDX-License-Identifier: Zlib
#include "graphics.hpp"

int main() { return genv::gout.open(120, 80) ? 0 : 2; }
