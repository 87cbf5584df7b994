// pictures.hpp - genv-run's pictures: frames as PNG files (libpng), their exact
// comparison, and the animated GIF of a run (giflib).
#ifndef GENV_RUN_PICTURES_HPP
#define GENV_RUN_PICTURES_HPP

#include <cstdint>  // std::uint32_t
#include <string>   // std::string
#include <vector>   // std::vector

namespace genv_run {

// width x height pixels 0x00RRGGBB, row by row from the top.
struct picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Writes an 8-bit RGB PNG file (no time stamp: equal pictures give equal files); on
// failure false and `error` says why.
bool write_png(const picture& p, const std::string& file, std::string& error);
// Reads a PNG file as RGB; on failure false and `error` says why.
bool read_png(const std::string& file, picture& p, std::string& error);

// "" when the pictures are equal; else the sizes, or the first differing pixel (row by
// row from the top) and how many differ, and `diff` then shows the differing pixels in
// red over `got` darkened (left empty when the sizes differ).
std::string compare(const picture& got, const picture& want, picture& diff);

// An animated GIF that loops, frame by frame. A frame is stored as the rectangle in
// which it differs from the one before; with at most 256 colours there it is exact,
// with more its colours are reduced to 256. An unchanged frame lengthens the one
// before it, so a frame is never stored twice.
class gif_writer {
public:
    // Creates the file; on failure false and `error` says why.
    bool open(const std::string& file, std::string& error);
    // Adds a frame shown for `ms` milliseconds. The animation's size is the first
    // frame's; a later frame of another size is cut to it.
    void add(const picture& frame, int ms);
    // Writes what is pending and closes the file; false (and `error`) on failure.
    bool close(std::string& error);
    ~gif_writer();

private:
    bool write_pending();
    void* gif_ = nullptr;     // GifFileType
    void* file_ = nullptr;    // std::FILE, the GIF's
    picture shown_;           // the frame written last
    picture pending_;         // the last frame added, not yet written
    long pending_ms_ = 0;
    long written_ms_ = 0;     // the length of what was written, ms
    bool failed_ = false;
    std::string error_;
};

}  // namespace genv_run

#endif
