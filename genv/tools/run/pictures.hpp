// pictures.hpp - genv-run's pictures: frames as PNG files (libpng), their comparison
// within a tolerance, and the animated GIF of a run (giflib; libimagequant reduces the
// colours of a frame that has more than 256).
//
// SPDX-License-Identifier: Zlib
#ifndef GENV_RUN_PICTURES_HPP
#define GENV_RUN_PICTURES_HPP

#include <cstdint>  // std::uint32_t
#include <memory>   // std::unique_ptr
#include <string>   // std::string
#include <vector>   // std::vector

namespace genv_run {

namespace host {
class staged_file;
}

// width x height pixels 0x00RRGGBB, row by row from the top.
struct picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Writes an 8-bit RGB PNG file (no time stamp: equal pictures give equal files) under a
// temporary name, renamed once complete; on failure false and `error` says why.
bool write_png(const picture& p, const std::string& file, std::string& error);
// The most pixels a PNG file read may have (4096x4096): a larger one is refused from its
// header, before anything is decoded.
constexpr unsigned long long max_picture_pixels = 4096ULL * 4096;

// Reads a whole PNG file as RGB, its samples as stored (16 bits scaled to 8, no gamma
// correction, alpha composed on black), every chunk checked up to its end; on failure
// false and `error` says why. Only a regular file is opened (a FIFO or a device is
// refused at once). When `width` and `height` are given (not 0), a picture of another
// size is not read: `p` then holds only its size, no pixels, and the result is true.
bool read_png(const std::string& file, picture& p, std::string& error, int width = 0, int height = 0);

// How a picture differs from its reference.
struct difference {
    bool same_size = true;
    long long differing = 0;          // pixels where a channel differs by more than the tolerance
    double share = 0;                 // differing / all pixels
    int max_channel = 0;              // the largest difference of one channel, 0 to 255
    int first_x = -1, first_y = -1;   // the first differing pixel, row by row from the top
    std::uint32_t got = 0, want = 0;  // its colours
};
// Compares `got` with `want`: a pixel is equal when no channel differs by more than
// `tolerance`. `diff` then shows the differing pixels in red over `got` darkened (left
// empty when none differ or the sizes differ).
difference compare(const picture& got, const picture& want, int tolerance, picture& diff);
// The difference in words: "the size is 3x2, the reference's 4x2", or "first differing
// pixel (7, 5): #123456, the reference's #000000; 12 pixels differ (0.0123 %), a channel
// by up to 18".
std::string describe(const difference& d, const picture& got, const picture& want);

// An animated GIF that loops, frame by frame. A frame is stored as the rectangle in
// which it differs from the one before; with at most 256 colours there it is exact,
// with more its colours are reduced to 256. An unchanged frame lengthens the one
// before it, so a frame is never stored twice.
class gif_writer {
public:
    gif_writer();
    ~gif_writer();
    // Creates the file (under a temporary name until close); at most `max_frames`
    // frames are stored; each is scaled by `scale` (> 1: each pixel that many times
    // in each direction) or to `width` pixels wide (> 0; the height in proportion).
    bool open(const std::string& file, long max_frames, int scale, int width, std::string& error);
    // Adds a frame shown for `ms` milliseconds. The animation's size is the first
    // frame's; a later frame of another size is cut to it. False once the frame limit
    // has been reached (the frame is not stored).
    bool add(const picture& frame, int ms);
    // Writes what is pending and closes the file, renamed to its name; false (and
    // `error`) on failure.
    bool close(std::string& error);
    // Closes and removes the file: none is left.
    void abandon();
    bool is_open() const { return gif_ != nullptr; }
    long frames() const { return frames_; }

private:
    bool write_pending();
    picture scaled(const picture& p) const;
    void* gif_ = nullptr;  // GifFileType
    std::unique_ptr<host::staged_file> file_;
    picture shown_;    // the frame written last
    picture pending_;  // the last frame added, not yet written
    long pending_ms_ = 0;
    long written_ms_ = 0;  // the length of what was written, ms
    long frames_ = 0, max_frames_ = 0;
    int scale_ = 1, width_ = 0;
    bool failed_ = false;
    std::string error_;
};

}  // namespace genv_run

#endif
