// script.hpp - genv-run's scripts: one step a line, read and checked before the
// program starts; the table of steps that the parser, --help and the guide share; and
// the X key names the steps use.
//
// SPDX-License-Identifier: Zlib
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
// The key name nearest to an unknown one (`Esc`: "Escape", `escape`: "Escape"); "" when
// none is near.
std::string nearest_key(const std::string& name);

struct step {
    enum kind { ticks, key, keydown, keyup, type, mousemove, mousedown, mouseup, click, close, shot, end };
    kind what;
    int line;                       // its line in the script, from 1
    std::vector<std::string> args;  // its arguments as written (type: the text, escapes undone)
    long count = 0;                 // ticks: how many
    std::vector<key_def> keys;      // key, keydown, keyup: the keys; type: one per character
    int x = 0, y = 0;               // mousemove: window pixels
    int button = 0;                 // mousedown, mouseup, click: 1 left, 2 middle, 3 right, 4/5 wheel
    std::string name;               // shot: the picture's name
    long points = 1;                // shot: what it is worth to a grader (1 when not given)
    int status = -1;                // end: the exit status asked for, 0 to 255; -1: any
};

// One kind of step as a script writes it: its name, its arguments' form ("N",
// "K...", "[STATUS]") and a line of help. Every step the parser knows is here, in the
// order --help and the guide list them.
struct step_form {
    const char* name;
    step::kind what;
    const char* args;
    const char* help;
};
extern const std::vector<step_form> step_forms;
// The table as JSON, for the tests that drive scripts elsewhere (the browser's):
// [{"step": "ticks", "args": "N"}, ...] and a line end.
std::string step_forms_json();

// A mistake in a script: "FILE:LINE: what".
struct script_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The steps of a script's text (a UTF-8 byte order mark at its start is skipped);
// throws script_error, naming `file`, on the first mistake.
std::vector<step> parse_script(const std::string& text, const std::string& file);
// The steps of the script file `file` (at most 64 MiB); a folder, a FIFO or a device is
// refused without waiting. Throws script_error on the first mistake.
std::vector<step> read_script(const std::string& file);

// The steps as JSON: [{"line": 3, "step": "key", "args": ["Escape"]}, ...] and a line end.
std::string steps_json(const std::vector<step>& steps);

// The script's steps as text (the format parse_script reads), for messages.
const char* step_name(step::kind k);

}  // namespace genv_run

#endif
