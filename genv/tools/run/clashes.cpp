// clashes.cpp - the run's files checked against one another before it starts.
//
// SPDX-License-Identifier: Zlib
#include "clashes.hpp"

#include <cstdio>  // std::FILE, std::fread, std::fclose

#include "host.hpp"  // host::same_file, kind_of, absolute, find_program, open_for_reading

namespace genv_run {

namespace {

// A name made absolute and lexically plain ("a/./b//c/../d" is "/cwd/a/b/d"), to
// compare names of which one does not exist yet.
std::string plain_path(const std::string& name)
{
    const std::string full = host::absolute(name);
    std::vector<std::string> parts;
    std::string part;
    for (std::size_t i = 0; i <= full.size(); ++i) {
        if (i < full.size() && full[i] != '/' && full[i] != '\\') {
            part += full[i];
            continue;
        }
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
    }
    std::string out;
    for (const std::string& p : parts) out += "/" + p;
    return out;
}

// True when two folder names are one folder: by identity when both exist, else by
// their plain names.
bool same_folder(const std::string& a, const std::string& b)
{
    return host::same_file(a, b) || plain_path(a) == plain_path(b);
}

}  // namespace

std::string folder_of(const std::string& file)
{
    const auto slash = file.find_last_of("/\\");
    return slash == std::string::npos ? "." : slash == 0 ? file.substr(0, 1) : file.substr(0, slash);
}
std::string file_name(const std::string& file)
{
    const auto slash = file.find_last_of("/\\");
    return slash == std::string::npos ? file : file.substr(slash + 1);
}

// Refuses what would make a run check against its own output or overwrite what it
// reads: decided before the program runs.
void refuse_clashes(const options& o, const std::vector<step>& steps)
{
    if (!o.expect.empty() && host::same_file(o.out, o.expect))
        refuse("--out and --expect are the same folder (" + o.out + ", " + o.expect
                   + "): the shots would be compared with themselves and overwrite the references",
               false);
    std::vector<std::string> written;  // the names this run writes into --out
    for (const step& s : steps)
        if (s.what == step::shot) written.push_back(s.name + ".png"), written.push_back(s.name + ".diff.png");
    written.push_back("last.png");
    written.push_back("last.diff.png");
    const std::string program = host::find_program(o.program[0]);
    struct target {
        const char* option;
        const std::string& file;
    };
    const target targets[] = {{"--gif", o.gif}, {"--output", o.output}, {"--result", o.result}};
    for (const target& t : targets) {
        if (t.file.empty()) continue;
        const std::string what = std::string(t.option) + " " + t.file;
        if (host::same_file(t.file, o.script)) refuse(what + " is the script", false);
        if (!program.empty() && host::same_file(t.file, program)) refuse(what + " is the program", false);
        if (!o.input.empty() && host::same_file(t.file, o.input))
            refuse(what + " is the --stdin file", false);
        const host::kind k = host::kind_of(t.file);
        if (k == host::kind::directory || k == host::kind::other)
            refuse(what + " is "
                       + (k == host::kind::directory ? "a folder" : "no regular file (a FIFO or a device)"),
                   false);
        if (!o.expect.empty())
            for (std::string up = host::absolute(folder_of(t.file)), last; !up.empty() && up != last;
                 last = up, up = folder_of(up))
                if (host::same_file(up, o.expect))
                    refuse(what + " is in the --expect folder " + o.expect, false);
        if (same_folder(folder_of(t.file), o.out))
            for (const std::string& w : written)
                if (file_name(t.file) == w)
                    refuse(what + " is the file the shot " + w + " is written to", false);
        for (const target& other : targets)
            if (&other != &t && !other.file.empty()
                && (other.file == t.file || host::same_file(other.file, t.file)))
                refuse(what + " is also " + other.option + "'s file", false);
    }
    if (!o.gif.empty() && host::kind_of(o.gif) == host::kind::regular) {
        std::string error;
        char head[6] = {};
        std::FILE* f = host::open_for_reading(o.gif, error);
        const bool is_gif = f != nullptr && std::fread(head, 1, 6, f) == 6
                            && (std::string(head, 6) == "GIF87a" || std::string(head, 6) == "GIF89a");
        if (f != nullptr) std::fclose(f);
        if (!is_gif) refuse("--gif " + o.gif + " exists and is not a GIF: it is not overwritten", false);
    }
    if (!o.input.empty() && host::kind_of(o.input) != host::kind::regular)
        refuse("--stdin " + o.input + " is no regular file", false);
}

}  // namespace genv_run
