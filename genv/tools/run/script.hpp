// script.hpp - genv-run's scripts: one step a line, read and checked before the
// program starts, and the X key names they use.
#ifndef GENV_RUN_SCRIPT_HPP
#define GENV_RUN_SCRIPT_HPP

#include <stdexcept>  // std::runtime_error
#include <string>     // std::string
#include <vector>     // std::vector

namespace genv_run {

// A key as SDL 1.2 reports it: its key symbol and the Unicode character a press types
// (0: none).
struct key_def {
    int sym;
    int unicode;
};

// The key with this X key name (`plus`, `Escape`, `Left`, `odoubleacute`, a single
// ASCII character such as `t`); false when there is none.
bool find_key(const std::string& name, key_def& key);

struct step {
    enum kind { ticks, key, keydown, keyup, type, mousemove, mousedown, mouseup, click, close, shot };
    kind what;
    int line;                   // its line in the script, from 1
    long count = 0;             // ticks: how many
    std::vector<key_def> keys;  // key, keydown, keyup: the keys; type: one per character
    int x = 0, y = 0;           // mousemove: window pixels
    int button = 0;             // mousedown, mouseup, click: 1 left, 2 middle, 3 right, 4/5 wheel
    std::string name;           // shot: the picture's name
};

// A mistake in a script: "FILE:LINE: what".
struct script_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The steps of the script file; throws script_error on the first mistake (or when the
// file cannot be read).
std::vector<step> read_script(const std::string& file);

// The script's steps as text (the format read_script reads), for messages.
const char* step_name(step::kind k);

}  // namespace genv_run

#endif
