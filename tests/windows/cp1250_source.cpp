// cp1250_source.cpp - the words in a source saved in Windows-1250 (see source_encoding.hpp).
// SPDX-License-Identifier: Zlib
#include "source_encoding.hpp"

int main(int argc, char** argv)
{
    return show_source_text(argc, argv, "Kovács Éva", "Árvíztûrõ tükörfúrógép: õ û Õ Û š ž");
}
