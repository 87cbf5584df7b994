// utf8_source.cpp - the words in a source saved in UTF-8 (see source_encoding.hpp).
// SPDX-License-Identifier: Zlib
#include "source_encoding.hpp"

int main(int argc, char** argv)
{
    return show_source_text(argc, argv, "Kovács Éva", "Árvíztűrő tükörfúrógép: ő ű Ő Ű š ž");
}
