// script.cpp - reading genv-run's scripts, the table of their steps, and X key names
// as SDL 1.2 keys.
//
// SPDX-License-Identifier: Zlib
#include "script.hpp"

#include <SDL_keysym.h>  // SDLK_* (header only: genv-run links no SDL)

#include <algorithm>  // std::min, std::max
#include <cerrno>     // errno
#include <climits>    // LONG_MAX
#include <cstdlib>    // std::strtol
#include <set>        // std::set
#include <sstream>    // std::istringstream
#include <utility>    // std::pair

#include "common/json.hpp"  // genv::tools::quote
#include "common/text.hpp"  // genv::tools::terminal_text
#include "core/utf8.hpp"    // genv::internal::utf8_at
#include "host.hpp"         // host::open_for_reading

namespace genv_run {

namespace {

// One row of special_keys, matched by exact, case-sensitive name. sym is the SDL key symbol and
// unicode the character code the key gives, with 0 for a key that types nothing, such as Left or
// Shift_L.
struct named_key {
    const char* name;
    int sym;
    int unicode;
};

// Keys that are not characters, or whose character SDL reports with a symbol of its own.
// clang-format off
constexpr named_key special_keys[] = {
    {"BackSpace", SDLK_BACKSPACE, 8}, {"Tab", SDLK_TAB, 9}, {"Return", SDLK_RETURN, 13},
    {"Escape", SDLK_ESCAPE, 27}, {"Delete", SDLK_DELETE, 127}, {"space", SDLK_SPACE, ' '},
    {"Insert", SDLK_INSERT, 0}, {"Home", SDLK_HOME, 0}, {"End", SDLK_END, 0},
    {"Prior", SDLK_PAGEUP, 0}, {"Page_Up", SDLK_PAGEUP, 0}, {"Next", SDLK_PAGEDOWN, 0},
    {"Page_Down", SDLK_PAGEDOWN, 0}, {"Left", SDLK_LEFT, 0}, {"Up", SDLK_UP, 0},
    {"Right", SDLK_RIGHT, 0}, {"Down", SDLK_DOWN, 0},
    {"Shift_L", SDLK_LSHIFT, 0}, {"Shift_R", SDLK_RSHIFT, 0}, {"Control_L", SDLK_LCTRL, 0},
    {"Control_R", SDLK_RCTRL, 0}, {"Alt_L", SDLK_LALT, 0}, {"Alt_R", SDLK_RALT, 0},
    {"Super_L", SDLK_LSUPER, 0}, {"Super_R", SDLK_RSUPER, 0}, {"Menu", SDLK_MENU, 0},
    {"Num_Lock", SDLK_NUMLOCK, 0}, {"Caps_Lock", SDLK_CAPSLOCK, 0},
    {"Scroll_Lock", SDLK_SCROLLOCK, 0}, {"Pause", SDLK_PAUSE, 0}, {"Print", SDLK_PRINT, 0},
    {"KP_Enter", SDLK_KP_ENTER, 13}, {"KP_Add", SDLK_KP_PLUS, '+'},
    {"KP_Subtract", SDLK_KP_MINUS, '-'}, {"KP_Multiply", SDLK_KP_MULTIPLY, '*'},
    {"KP_Divide", SDLK_KP_DIVIDE, '/'}, {"KP_Decimal", SDLK_KP_PERIOD, '.'},
};
// clang-format on

// The ASCII signs' names.
// clang-format off
constexpr std::pair<const char*, char> ascii_names[] = {
    {"exclam", '!'}, {"quotedbl", '"'}, {"numbersign", '#'}, {"dollar", '$'}, {"percent", '%'},
    {"ampersand", '&'}, {"apostrophe", '\''}, {"parenleft", '('}, {"parenright", ')'},
    {"asterisk", '*'}, {"plus", '+'}, {"comma", ','}, {"minus", '-'}, {"period", '.'},
    {"slash", '/'}, {"colon", ':'}, {"semicolon", ';'}, {"less", '<'}, {"equal", '='},
    {"greater", '>'}, {"question", '?'}, {"at", '@'}, {"bracketleft", '['}, {"backslash", '\\'},
    {"bracketright", ']'}, {"asciicircum", '^'}, {"underscore", '_'}, {"grave", '`'},
    {"braceleft", '{'}, {"bar", '|'}, {"braceright", '}'}, {"asciitilde", '~'},
};
// clang-format on

// U+00A0 to U+00FF, in order.
// clang-format off
constexpr const char* latin1_names[96] = {
    "nobreakspace", "exclamdown", "cent", "sterling", "currency", "yen", "brokenbar", "section",
    "diaeresis", "copyright", "ordfeminine", "guillemotleft", "notsign", "hyphen", "registered",
    "macron", "degree", "plusminus", "twosuperior", "threesuperior", "acute", "mu", "paragraph",
    "periodcentered", "cedilla", "onesuperior", "masculine", "guillemotright", "onequarter",
    "onehalf", "threequarters", "questiondown",
    "Agrave", "Aacute", "Acircumflex", "Atilde", "Adiaeresis", "Aring", "AE", "Ccedilla",
    "Egrave", "Eacute", "Ecircumflex", "Ediaeresis", "Igrave", "Iacute", "Icircumflex",
    "Idiaeresis", "ETH", "Ntilde", "Ograve", "Oacute", "Ocircumflex", "Otilde", "Odiaeresis",
    "multiply", "Oslash", "Ugrave", "Uacute", "Ucircumflex", "Udiaeresis", "Yacute", "THORN",
    "ssharp",
    "agrave", "aacute", "acircumflex", "atilde", "adiaeresis", "aring", "ae", "ccedilla",
    "egrave", "eacute", "ecircumflex", "ediaeresis", "igrave", "iacute", "icircumflex",
    "idiaeresis", "eth", "ntilde", "ograve", "oacute", "ocircumflex", "otilde", "odiaeresis",
    "division", "oslash", "ugrave", "uacute", "ucircumflex", "udiaeresis", "yacute", "thorn",
    "ydiaeresis",
};
// clang-format on

// The Latin-2 letters beyond Latin-1, capital ones: the small letter's name starts with
// a small letter and its code point is one more.
// clang-format off
constexpr std::pair<const char*, int> latin2_capitals[] = {
    {"Abreve", 0x102}, {"Aogonek", 0x104}, {"Cacute", 0x106}, {"Ccaron", 0x10c},
    {"Dcaron", 0x10e}, {"Dstroke", 0x110}, {"Eogonek", 0x118}, {"Ecaron", 0x11a},
    {"Lacute", 0x139}, {"Lcaron", 0x13d}, {"Lstroke", 0x141}, {"Nacute", 0x143},
    {"Ncaron", 0x147}, {"Odoubleacute", 0x150}, {"Racute", 0x154}, {"Rcaron", 0x158},
    {"Sacute", 0x15a}, {"Scedilla", 0x15e}, {"Scaron", 0x160}, {"Tcedilla", 0x162},
    {"Tcaron", 0x164}, {"Uring", 0x16e}, {"Udoubleacute", 0x170}, {"Zacute", 0x179},
    {"Zabovedot", 0x17b}, {"Zcaron", 0x17d},
};
// clang-format on
// Latin-2's accents on their own.
// clang-format off
constexpr std::pair<const char*, int> latin2_accents[] = {
    {"caron", 0x2c7}, {"breve", 0x2d8}, {"abovedot", 0x2d9}, {"ogonek", 0x2db}, {"doubleacute", 0x2dd},
};
// clang-format on

// The key that types code point `cp`, as SDL 1.2 reports it: ASCII letters under their
// small letter's symbol, other ASCII and Latin-1 characters under their own code (SDL's
// "world" symbols from 160), the rest under no symbol; genv reads the character.
key_def typing(int cp)
{
    // A capital keeps its own character but takes the small letter's symbol: 'A' gives symbol 97
    // with character 65. No Shift key is added here, so a script that needs one has to press it
    // with keydown.
    if (cp >= 'A' && cp <= 'Z') return {cp - 'A' + 'a', cp};
    if (cp == '\t') return {SDLK_TAB, 9};
    // The symbol equals the code point only below 256. For example 0xe9 gives symbol 233, while
    // 0x103 gives SDLK_UNKNOWN and leaves the character as the only way to tell the key.
    return {cp < 256 ? cp : SDLK_UNKNOWN, cp};
}

// Changes only an ASCII capital in first place, which is enough for the Latin-2 table: "Dstroke"
// becomes "dstroke". An empty string comes back as it is.
std::string lower_first(std::string s)
{
    if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = static_cast<char>(s[0] - 'A' + 'a');
    return s;
}

// A whole decimal number in [low, high]; false for anything else.
bool number(const std::string& word, long low, long high, long& out)
{
    // strtol would skip leading blanks and take a plus sign, so the first character is checked
    // here. A lone "-" passes this test but fails below, because strtol then stops at the start of
    // the word.
    if (word.empty() || !(word[0] == '-' || (word[0] >= '0' && word[0] <= '9'))) return false;
    // strtol reports overflow only through errno, and a successful call does not clear it, so a
    // value left from earlier would make a good number fail. Note that out is written even when
    // the result is false.
    errno = 0;
    char* end = nullptr;
    out = std::strtol(word.c_str(), &end, 10);
    // The whole word: a NUL byte in it ends the number for strtol, not the word.
    return errno == 0 && end == word.c_str() + word.size() && out >= low && out <= high;
}

// A word of the script as a message quotes it: control characters escaped, and cut
// after 40 characters.
std::string shown(const std::string& word)
{
    // The cut is made on the raw bytes before escaping, so the escapes that terminal_text adds are
    // not chopped in half. The dots appear only when something was cut: 41 bytes show 40 and
    // "...", while 40 bytes show whole.
    const std::string cut = word.size() > 40 ? word.substr(0, 40) : word;
    return genv::tools::terminal_text(cut) + (cut.size() < word.size() ? "..." : "");
}

// The longest shot name: NAME.diff.png, and a temporary name beside it, stay within the
// 255 bytes a file name may have.
constexpr std::size_t longest_shot_name = 200;

// A shot's name is a plain file name: letters, digits, '.', '-', '_', not starting with '.'.
bool plain_name(const std::string& s)
{
    // Refusing a leading dot also refuses "." and "..". As slashes fail the loop below, a name
    // that passes cannot lead out of the output directory.
    if (s.empty() || s[0] == '.') return false;
    // The ranges are spelled out instead of using isalnum, so the locale has no say and bytes of
    // 128 and above are refused whether char is signed or not.
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'
              || c == '-' || c == '_'))
            return false;
    return true;
}

// The lower-case form of an ASCII name.
std::string lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// A name Windows keeps for a device (CON, PRN, AUX, NUL, COM1-9, LPT1-9), in any case
// and with any extension: a file of that name is the device there.
bool device_name(const std::string& name)
{
    // Only the part before the first dot counts, so "Con.tar.gz" gives "con" and is a device.
    // Without a dot, find returns npos and substr takes the whole name.
    const std::string base = lower(name.substr(0, name.find('.')));
    if (base == "con" || base == "prn" || base == "aux" || base == "nul") return true;
    // The fourth character has to be 1 to 9, so "com1" and "LPT9.x" match, while "com0" and
    // "com10" do not.
    return base.size() == 4 && (base.compare(0, 3, "com") == 0 || base.compare(0, 3, "lpt") == 0)
           && base[3] >= '1' && base[3] <= '9';
}

// Every key name find_key knows, for suggestions.
std::vector<std::string> key_names()
{
    // The order matters to nearest_key, which keeps the earlier of two equally good names. Single
    // characters such as "a" or "5" are left out, though find_key accepts them. A name added to
    // find_key outside these tables has to be added here too, or it will not be suggested.
    std::vector<std::string> names;
    for (const named_key& k : special_keys) names.push_back(k.name);
    for (const auto& [n, c] : ascii_names) names.push_back(n);
    for (const char* n : latin1_names) names.push_back(n);
    // The table holds only capitals, so each row yields two names, such as "Scaron" and "scaron",
    // just as find_key accepts both.
    for (const auto& [n, cp] : latin2_capitals) names.push_back(n), names.push_back(lower_first(n));
    for (const auto& [n, cp] : latin2_accents) names.push_back(n);
    for (int f = 1; f <= 15; ++f) names.push_back("F" + std::to_string(f));
    for (int d = 0; d <= 9; ++d) names.push_back("KP_" + std::to_string(d));
    return names;
}

// The edit distance of two short words (insertions, deletions, substitutions).
std::size_t distance(const std::string& a, const std::string& b)
{
    // One row of the usual table is enough: before step i, row[j] is the distance from the first i
    // - 1 letters of a to the first j of b. For "tb" and "tab" the row goes from 0 1 2 3 to 1 0 1
    // 2 and then 2 1 1 1, so the distance is 1.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // Holds the value that row[j - 1] had before this step overwrote it, which is the cost
        // before a substitution or a match. It has to be saved before row[0] is set.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // Saved before row[j] is replaced, because the next column needs the old value as its
            // diagonal.
            const std::size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

// The text of a type step from just after its opening quote: up to the closing quote,
// with \" and \\ undone; `close` is then the closing quote's place. False when no
// quote closes it; `bad_escape` is set for a backslash before anything else.
bool quoted_text(const std::string& line, std::size_t open, std::string& text, std::size_t& close,
                 bool& bad_escape)
{
    // The text found is appended to text, which the caller passes in empty. A true result with
    // bad_escape set leaves close untouched, so the caller has to look at bad_escape before using
    // close.
    bad_escape = false;
    for (std::size_t i = open + 1; i < line.size(); ++i) {
        if (line[i] == '"') {
            close = i;
            return true;
        }
        if (line[i] == '\\') {
            // Taking the escaped character here and skipping past it keeps \" from ending the
            // text. A backslash at the very end of the line has nothing after it and counts as a
            // bad escape, not as a missing quote.
            if (i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                text += line[++i];
                continue;
            }
            bad_escape = true;
            return true;
        }
        text += line[i];
    }
    return false;
}

// Finds a step by its exact, case-sensitive name, or returns null when there is none. The pointer
// leads into step_forms, which is const, so it stays good after the call.
const step_form* form_of(const std::string& name)
{
    for (const step_form& f : step_forms)
        if (name == f.name) return &f;
    return nullptr;
}

}  // namespace

// Tries the forms in turn and stops at the first match; key is set only when the result is true.
// Names are case-sensitive here, since "Agrave" and "agrave" are different keys; nearest_key is
// what forgives case.
bool find_key(const std::string& name, key_def& key)
{
    // A printable ASCII character stands for itself, so "5" is the digit and "F" the letter. The
    // blank is excluded, as words are split at blanks; it is written "space".
    if (name.size() == 1 && name[0] > ' ' && name[0] < 127) {
        key = typing(name[0]);
        return true;
    }
    for (const named_key& k : special_keys)
        if (name == k.name) return key = {k.sym, k.unicode}, true;
    // The digits' symbols follow one another from SDLK_KP0, so "KP_7" gives SDLK_KP0 + 7 and the
    // character '7'.
    if (name.size() == 4 && name.compare(0, 3, "KP_") == 0 && name[3] >= '0' && name[3] <= '9')
        return key = {SDLK_KP0 + (name[3] - '0'), name[3]}, true;
    // The check for '0' refuses "F05" as another spelling of F5, and number's range refuses F16
    // and above. "F12" gives SDLK_F1 + 11 and no character.
    long f = 0;
    if (name.size() >= 2 && name[0] == 'F' && name[1] != '0' && number(name.substr(1), 1, 15, f))
        return key = {static_cast<int>(SDLK_F1 + f - 1), 0}, true;
    for (const auto& [n, c] : ascii_names)
        if (name == n) return key = typing(c), true;
    // The place in the table is the offset from U+00A0: "sterling" has index 3 and so gives 0xa3.
    // Moving or dropping an entry would shift the names after it to wrong characters.
    for (int i = 0; i < 96; ++i)
        if (name == latin1_names[i]) return key = typing(0xa0 + i), true;
    // Each row answers for two names: "Scaron" gives 0x160 and "scaron" 0x161. Both are above 255,
    // so typing gives them SDLK_UNKNOWN and only the character tells them apart.
    for (const auto& [n, cp] : latin2_capitals) {
        if (name == n) return key = typing(cp), true;
        if (name == lower_first(n)) return key = typing(cp + 1), true;
    }
    for (const auto& [n, cp] : latin2_accents)
        if (name == n) return key = typing(cp), true;
    return false;
}

// clang-format off
const std::vector<step_form> step_forms = {
    {"ticks", step::ticks, "N",
     "N timer ticks, one each time the program waits (none while its timer is stopped)"},
    {"key", step::key, "K...", "press and release each key in turn"},
    {"keydown", step::keydown, "K", "press a key"},
    {"keyup", step::keyup, "K", "release a key"},
    {"type", step::type, "\"TEXT\"",
     "press and release a key for each character (UTF-8; \\\" is a quote, \\\\ a backslash)"},
    {"mousemove", step::mousemove, "X Y", "move the pointer to (X, Y), window pixels"},
    {"mousedown", step::mousedown, "B",
     "press mouse button B (1 left, 2 middle, 3 right, 4 and 5 the wheel)"},
    {"mouseup", step::mouseup, "B", "release mouse button B"},
    {"click", step::click, "B", "press and release mouse button B"},
    {"close", step::close, "", "the window-close request"},
    {"shot", step::shot, "NAME [POINTS]",
     "save the screen as OUT/NAME.png (NAME: letters, digits, '.', '-', '_'): the last frame the program "
     "showed, "
     "black before its first; POINTS (default 1) is what the shot is worth to genv-grade"},
    {"end", step::end, "[STATUS]",
     "the program has ended by now, with exit status STATUS (0 to 255) when given; the last step"},
};
// clang-format on

const char* step_name(step::kind k)
{
    // The reverse of form_of. A kind without a row in step_forms gives "?" instead of a null
    // pointer, so steps_json can quote the result as it is.
    for (const step_form& f : step_forms)
        if (f.what == k) return f.name;
    return "?";
}

// Suggests a name for a word find_key refused, or returns an empty string when nothing is close. A
// match that differs only in case wins at once, then a name the word begins, then the fewest
// edits; among equals the first in key_names order stays.
std::string nearest_key(const std::string& name)
{
    if (name.size() > 32) return {};  // far from every key name (the longest has 12 letters)
    const std::string low = lower(name);
    std::string best;
    std::size_t best_distance = 0;
    for (const std::string& n : key_names()) {
        const std::string candidate = lower(n);
        if (candidate == low) return n;
        // A name cut short (Esc, Ret, BackSp) is the name it starts.
        if (low.size() >= 2 && candidate.compare(0, low.size(), low) == 0
            && (best.empty() || best_distance > 0 || n.size() < best.size())) {
            best = n;
            best_distance = 0;
            continue;
        }
        // The edits allowed grow with the word: 1 for up to five letters, 2 for six to eight.
        // "Retrun" has six letters and is 2 edits from "return", so it still suggests Return.
        const std::size_t d = distance(low, candidate);
        if (d <= std::max<std::size_t>(1, low.size() / 3) && (best.empty() || d < best_distance))
            best = n, best_distance = d;
    }
    return best;
}

// Writes the step table as a JSON array, one object to a line. The separator depends on the output
// so far: while it is only "[", the first object is being written and needs no comma.
std::string step_forms_json()
{
    std::string out = "[";
    for (const step_form& f : step_forms)
        out += (out.size() == 1 ? "" : ",\n ") + std::string("{\"step\": ") + genv::tools::quote(f.name)
               + ", \"args\": " + genv::tools::quote(f.args) + "}";
    return out + "]\n";
}

// Writes parsed steps as a JSON array using args, the words as the script gave them, and not the
// keys or numbers read from them. For a type step that is the text with its escapes already
// undone.
std::string steps_json(const std::vector<step>& steps)
{
    std::string out = "[";
    for (std::size_t i = 0; i < steps.size(); ++i) {
        out += i == 0 ? "" : ",\n ";
        out += "{\"line\": " + std::to_string(steps[i].line)
               + ", \"step\": " + genv::tools::quote(step_name(steps[i].what)) + ", \"args\": [";
        for (std::size_t a = 0; a < steps[i].args.size(); ++a)
            out += (a == 0 ? "" : ", ") + genv::tools::quote(steps[i].args[a]);
        out += "]}";
    }
    return out + "]\n";
}

// Reads the script line by line, turning each line that holds a step into one entry, in order. The
// first mistake throws script_error with the file and line, so a caller gets the whole script or
// nothing. An end step is not required, and an empty script gives an empty vector.
std::vector<step> parse_script(const std::string& text, const std::string& file)
{
    // A UTF-8 byte order mark is dropped, as it would otherwise become part of the first word and
    // make that step unknown.
    std::istringstream in(text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? text.substr(3) : text);
    std::vector<step> steps;
    std::set<std::string> shots;  // in lower case: on Windows A.png and a.png are one file
    std::string line;
    for (int number_of_line = 1; std::getline(in, line); ++number_of_line) {
        // getline removes only the newline, so a file with Windows line ends still has a carriage
        // return here. Left in, it would count as text inside an unclosed quote or a comment.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Throws every time, and the code below relies on that: form is used right after its null
        // check, and values from number are used right after theirs.
        const auto fail = [&](const std::string& what) {
            throw script_error(file + ":" + std::to_string(number_of_line) + ": " + what);
        };
        // The text of a type step goes from its first quote to the next one that no
        // backslash escapes; a '#' elsewhere starts a comment.
        std::string quoted;
        bool has_quote = false;
        // Whichever of the two comes first decides. In `type "a#b"` the quote does, so the '#' is
        // text; in `close # a "b"` the '#' does, so the quotes belong to the comment.
        const auto open = line.find('"');
        const auto hash = line.find('#');
        if (open != std::string::npos && (hash == std::string::npos || open < hash)) {
            std::size_t close = 0;
            bool bad_escape = false;
            if (!quoted_text(line, open, quoted, close, bad_escape)) fail("the quote is not closed");
            if (bad_escape) fail("a backslash in the text that starts neither \\\" nor \\\\");
            has_quote = true;
            const auto rest = line.substr(close + 1);
            const auto after = rest.find_first_not_of(" \t");
            if (after != std::string::npos && rest[after] != '#') fail("text after the closing quote");
            // Cuts from the opening quote on, which removes the text and any comment after it.
            // Only the words before the quote are left to split.
            line.erase(open);
        } else if (hash != std::string::npos) {
            line.erase(hash);
        }
        std::istringstream words_in(line);
        std::vector<std::string> words;
        for (std::string w; words_in >> w;) words.push_back(w);
        // Blank and comment-only lines end here, before the check for a step after end, so they
        // may still follow the end step.
        if (words.empty()) {
            if (has_quote) fail("a quoted text without a step");
            continue;
        }
        if (!steps.empty() && steps.back().what == step::end)
            fail("a step after end, which is the last step");
        const step_form* form = form_of(words[0]);
        if (form == nullptr) fail("unknown step \"" + shown(words[0]) + "\"");
        step s{};
        s.what = form->what;
        s.line = number_of_line;
        s.args.assign(words.begin() + 1, words.end());
        if (has_quote) s.args.push_back(quoted);
        // Counts only the plain words after the step's name. The quoted text is in s.args but not
        // in this number, which is why a correct type step has args equal to 0.
        const std::size_t args = words.size() - 1;
        const auto want_args = [&](std::size_t n, const char* form) {
            if (args != n) fail(std::string("expected ") + form);
        };
        if (has_quote && s.what != step::type) fail(std::string("a quoted text after ") + words[0]);
        long n = 0;
        switch (s.what) {
        case step::ticks:
            want_args(1, "ticks N");
            if (!number(words[1], 1, 1000000000L, n))
                fail("bad number of ticks \"" + shown(words[1]) + "\" (1 to 1000000000)");
            s.count = n;
            break;
        case step::key:
        case step::keydown:
        case step::keyup:
            // key takes one or more names, while keydown and keyup take exactly one.
            if (args == 0 || (s.what != step::key && args != 1))
                fail(s.what == step::key ? "expected key K..." : std::string("expected ") + words[0] + " K");
            for (std::size_t i = 1; i < words.size(); ++i) {
                key_def k{};
                if (find_key(words[i], k)) {
                    s.keys.push_back(k);
                    continue;
                }
                const std::string near = nearest_key(words[i]);
                fail("unknown key \"" + shown(words[i]) + "\""
                     + (near.empty() ? "" : " (did you mean " + near + "?)"));
            }
            break;
        case step::type:
            // An empty text, `type ""`, passes, because has_quote tells it from a missing one; the
            // step then has no keys.
            if (!has_quote || args != 0) fail("expected type \"TEXT\"");
            for (std::size_t i = 0; i < quoted.size();) {
                // Decodes one character at a time and moves on by its length in bytes. A length of
                // 0 means invalid UTF-8 and has to be refused before the step forward, or the loop
                // would not advance.
                const auto c = genv::internal::utf8_at(quoted, i);
                if (c.len == 0) fail("the text is not valid UTF-8");
                // SDL 1.2 holds a key's character in 16 bits, so a higher code point would be cut
                // to a different character.
                if (c.cp > 0xffff) fail("a character beyond U+FFFF, which SDL 1.2 cannot type");
                // Refuses 0 to 31 except the tab, and 127 to 159. Keys such as Return, Escape and
                // BackSpace are pressed by name with a key step instead.
                if ((c.cp < ' ' && c.cp != '\t') || (c.cp >= 0x7f && c.cp < 0xa0))
                    fail("a control character in the text");
                if (c.cp == 0xfffe || c.cp == 0xffff)
                    fail("U+FFFE or U+FFFF in the text, which are no characters");
                s.keys.push_back(typing(static_cast<int>(c.cp)));
                i += c.len;
            }
            break;
        case step::mousemove: {
            want_args(2, "mousemove X Y");
            long x = 0, y = 0;
            // The upper limit is what SDL 1.2's 16-bit mouse coordinates can hold. The window's
            // size is not known here, so a position outside it is not refused.
            if (!number(words[1], 0, 65535, x) || !number(words[2], 0, 65535, y))
                fail("bad position \"" + shown(words[1]) + " " + shown(words[2]) + "\" (0 to 65535 each)");
            s.x = static_cast<int>(x);
            s.y = static_cast<int>(y);
            break;
        }
        case step::mousedown:
        case step::mouseup:
        case step::click:
            want_args(1, "a button number");
            // SDL 1.2 holds the button in 8 bits, hence 255; 0 is no button.
            if (!number(words[1], 1, 255, n)) fail("bad button \"" + shown(words[1]) + "\" (1 to 255)");
            s.button = static_cast<int>(n);
            break;
        case step::close: want_args(0, "close alone"); break;
        case step::shot: {
            if (args != 1 && args != 2) fail("expected shot NAME [POINTS]");
            const std::string& name = words[1];
            // Comes before the other name checks: once it has passed, the name has only plain
            // ASCII characters, so the later messages can quote it without shown.
            if (!plain_name(name))
                fail("bad shot name \"" + shown(name) + "\" (letters, digits, '.', '-', '_')");
            if (name.size() > longest_shot_name)
                fail("a shot name of " + std::to_string(name.size()) + " letters (at most "
                     + std::to_string(longest_shot_name) + ")");
            if (lower(name) == "last")
                fail("the shot name \"last\" is kept for the picture at the script's end");
            // Shot "a" has its differences in a.diff.png, the very file a shot named "a.diff"
            // would be saved as. The size test keeps the subtraction from going below zero.
            if (lower(name).size() > 5 && lower(name).compare(name.size() - 5, 5, ".diff") == 0)
                fail("a shot name ending in \".diff\", which names the pictures of differences");
            if (device_name(name)) fail("the shot name \"" + name + "\" is a device on Windows");
            // insert reports false in second when the name is already there. The lower-case form
            // is what is stored, so "Menu" after "menu" is refused.
            if (!shots.insert(lower(name)).second)
                fail("a second shot named \"" + name
                     + "\" (names that differ only in case are one file on Windows)");
            s.name = name;
            // Without POINTS, s.points keeps the value it has in a fresh step. A shot worth 0 is
            // allowed.
            if (args == 2 && !number(words[2], 0, 1000000, s.points))
                fail("bad points \"" + shown(words[2]) + "\" (0 to 1000000)");
            break;
        }
        case step::end:
            if (args > 1) fail("expected end [STATUS]");
            // Without STATUS, s.status stays as a fresh step has it; the limits are those of an
            // exit status, one byte.
            if (args == 1) {
                if (!number(words[1], 0, 255, n))
                    fail("bad exit status \"" + shown(words[1]) + "\" (0 to 255)");
                s.status = static_cast<int>(n);
            }
            break;
        }
        // Reached only when the line has passed its checks, so the vector holds no half-read step.
        steps.push_back(s);
    }
    return steps;
}

// Reads the whole file into memory, closes it and hands the text to parse_script, so the file is
// not held open while a mistake in the script is reported. Failing to open it is a script_error as
// well, with the file's name but no line.
std::vector<step> read_script(const std::string& file)
{
    std::string error;
    std::FILE* f = host::open_for_reading(file, error);
    if (f == nullptr) throw script_error(file + ": cannot read the script (" + error + ")");
    std::string text;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) {
        text.append(buffer, n);
        // Checked after each block, so text goes at most one buffer over the limit before reading
        // stops. A file of exactly 64 MiB is accepted.
        if (text.size() > (64u << 20)) {
            // Nothing else closes f when the exception leaves the function, so it has to be closed
            // before the throw.
            std::fclose(f);
            throw script_error(file + ": the script is larger than 64 MiB");
        }
    }
    std::fclose(f);
    return parse_script(text, file);
}

}  // namespace genv_run
