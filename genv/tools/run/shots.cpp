// shots.cpp - a run's shots saved and compared with their references.
//
// SPDX-License-Identifier: Zlib
#include "shots.hpp"

#include <cstdio>   // std::fprintf
#include <utility>  // std::pair

#include "host.hpp"  // host::kind_of

namespace genv_run {

// Each reference is decoded in full (a picture is read at most up to
// max_picture_pixels) before the program starts.
void check_references(const options& o, const std::vector<step>& steps)
{
    if (o.expect.empty()) return;
    if (host::kind_of(o.expect) != host::kind::directory) usage_error("--expect: no folder " + o.expect);
    std::vector<std::pair<std::string, int>> shots;  // name, line (0: last.png, when there)
    for (const step& s : steps)
        if (s.what == step::shot) shots.emplace_back(s.name, s.line);
    if (host::kind_of(o.expect + "/last.png") != host::kind::missing) shots.emplace_back("last", 0);
    for (const auto& [name, line] : shots) {
        picture reference;
        std::string error;
        const std::string where = line > 0 ? " (line " + std::to_string(line) + " of " + o.script + ")" : "";
        if (!read_png(o.expect + "/" + name + ".png", reference, error))
            refuse("shot " + name + where + " has no usable reference: " + error, false);
    }
}

// Fills the shot's entry in `v` stage by stage (taken, reference, compared), so an early return
// leaves it showing how far the shot got.
void save_shot(const options& o, const picture& frame, const std::string& name, verdict& v)
{
    shot_result* r = nullptr;
    for (shot_result& s : v.shots)
        if (s.name == name) r = &s;
    if (r == nullptr) {
        // push_back may move the entries, so `r` is taken only after it.
        v.shots.push_back(shot_result::named(name, 0));
        r = &v.shots.back();
    }
    const std::string file = o.out + "/" + name + ".png";
    std::string error;
    if (!write_png(frame, file, error)) {
        std::fprintf(stderr, "genv-run: cannot save shot %s: %s\n", name.c_str(), error.c_str());
        v.raise(status_error, "cannot save shot " + name + ": " + error);
        return;
    }
    r->taken = true;
    r->file = file;
    if (o.expect.empty()) return;
    const std::string ref = o.expect + "/" + name + ".png";
    picture want, diff;
    // Returns before `reference` is set, so a missing last.png is no failure; check_references
    // skips it likewise.
    if (name == "last" && host::kind_of(ref) == host::kind::missing) return;  // not asked for by the script
    r->reference = ref;
    // Read afresh even though check_references has read it before the start, so a file lost or
    // changed during the run is still reported.
    if (!read_png(ref, want, error, frame.width, frame.height)) {
        std::fprintf(stderr, "genv-run: shot %s has no reference: %s\n", name.c_str(), error.c_str());
        v.raise(status_error, "shot " + name + " has no reference: " + error);
        return;
    }
    const difference d = compare(frame, want, o.tolerance, diff);
    r->compared = true;
    // With another size every pixel of the frame counts as differing: 61x43 gives 2623, a share of
    // 1.0.
    r->differing = d.same_size ? d.differing : static_cast<long long>(frame.pixels.size());
    r->share = d.same_size ? d.share : 1.0;
    r->max_channel = d.same_size ? d.max_channel : 255;
    r->first_x = d.first_x;
    r->first_y = d.first_y;
    // A share of 0 or more decides alone; a negative one leaves it to the count. With 391 of 2623
    // pixels differing (0.149066), a limit of 0.149 fails and a count of 391 passes.
    const bool within =
        o.max_differing_share >= 0 ? d.share <= o.max_differing_share : d.differing <= o.max_differing;
    r->equal = d.same_size && within;
    // Only an exact match ends here; a shot within the limit still gets its picture of differences
    // and a message.
    if (d.same_size && d.differing == 0) return;
    std::string note;
    if (!diff.pixels.empty()) {
        const std::string diff_file = o.out + "/" + name + ".diff.png";
        // Failing to write this picture only changes the note, not the verdict.
        if (write_png(diff, diff_file, error)) {
            note = " (" + diff_file + ")";
            r->diff = diff_file;
        } else {
            note = " (" + error + ")";
        }
    }
    const std::string what = describe(d, frame, want);
    if (r->equal) {
        std::fprintf(stderr, "genv-run: shot %s passes within --max-differing: %s%s\n", name.c_str(),
                     what.c_str(), note.c_str());
        return;
    }
    std::fprintf(stderr, "genv-run: shot %s differs from %s: %s%s\n", name.c_str(), ref.c_str(), what.c_str(),
                 note.c_str());
    v.raise(status_differs, "shot " + name + " differs from " + ref + ": " + what);
}

}  // namespace genv_run
