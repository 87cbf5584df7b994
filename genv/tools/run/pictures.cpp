// pictures.cpp - PNG files through libpng's simplified interface, the comparison of
// two pictures, and the GIF animation through giflib.
#include "pictures.hpp"

#include <gif_lib.h>  // EGifOpenFileName, EGifPutImageDesc, GifQuantizeBuffer
#include <png.h>      // png_image, png_image_write_to_file, png_image_finish_read

#include <algorithm>      // std::min, std::max
#include <cerrno>         // errno
#include <cstdio>         // std::snprintf, std::fopen, std::fwrite
#include <cstring>        // std::strerror
#include <unordered_map>  // std::unordered_map

namespace genv_run {

namespace {

std::vector<unsigned char> rgb_bytes(const picture& p)
{
    std::vector<unsigned char> rgb(p.pixels.size() * 3);
    for (std::size_t i = 0; i < p.pixels.size(); ++i) {
        rgb[3 * i] = static_cast<unsigned char>(p.pixels[i] >> 16);
        rgb[3 * i + 1] = static_cast<unsigned char>(p.pixels[i] >> 8);
        rgb[3 * i + 2] = static_cast<unsigned char>(p.pixels[i]);
    }
    return rgb;
}

std::string hex(std::uint32_t rgb)
{
    char s[16];
    std::snprintf(s, sizeof s, "#%06x", static_cast<unsigned>(rgb & 0xffffff));
    return s;
}

// The smallest rectangle holding every pixel where a and b (the same size) differ;
// false when they are equal.
bool changed_rect(const picture& a, const picture& b, int& x0, int& y0, int& x1, int& y1)
{
    x0 = a.width, y0 = a.height, x1 = -1, y1 = -1;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.at(x, y) != b.at(x, y)) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = y;
            }
    return x1 >= 0;
}

// giflib's output function: writes to the stdio file in the GIF's user data.
int gif_output(GifFileType* gif, const GifByteType* data, int n)
{
    return static_cast<int>(std::fwrite(data, 1, static_cast<std::size_t>(n), static_cast<std::FILE*>(gif->UserData)));
}

}  // namespace

bool write_png(const picture& p, const std::string& file, std::string& error)
{
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = static_cast<png_uint_32>(p.width);
    img.height = static_cast<png_uint_32>(p.height);
    img.format = PNG_FORMAT_RGB;
    const std::vector<unsigned char> rgb = rgb_bytes(p);
    if (png_image_write_to_file(&img, file.c_str(), 0, rgb.data(), 0, nullptr) == 0) {
        error = file + ": " + img.message;
        return false;
    }
    return true;
}

bool read_png(const std::string& file, picture& p, std::string& error)
{
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&img, file.c_str()) == 0) {
        error = file + ": " + img.message;
        return false;
    }
    img.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(img));
    if (png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr) == 0) {
        error = file + ": " + img.message;
        png_image_free(&img);
        return false;
    }
    p.width = static_cast<int>(img.width);
    p.height = static_cast<int>(img.height);
    p.pixels.resize(static_cast<std::size_t>(p.width) * p.height);
    for (std::size_t i = 0; i < p.pixels.size(); ++i)
        p.pixels[i] = (std::uint32_t(rgb[3 * i]) << 16) | (std::uint32_t(rgb[3 * i + 1]) << 8) | rgb[3 * i + 2];
    return true;
}

std::string compare(const picture& got, const picture& want, picture& diff)
{
    diff = picture{};
    if (got.width != want.width || got.height != want.height)
        return "the size is " + std::to_string(got.width) + "x" + std::to_string(got.height) + ", the reference's "
               + std::to_string(want.width) + "x" + std::to_string(want.height);
    long count = 0;
    std::size_t first = 0;
    diff = got;
    for (std::size_t i = 0; i < got.pixels.size(); ++i) {
        const std::uint32_t p = got.pixels[i] & 0xffffff;
        if (p != (want.pixels[i] & 0xffffff)) {
            if (count++ == 0) first = i;
            diff.pixels[i] = 0xff0000;
        } else {
            diff.pixels[i] = (p >> 2) & 0x3f3f3f;  // a quarter of the brightness
        }
    }
    if (count == 0) {
        diff = picture{};
        return "";
    }
    const int x = static_cast<int>(first % static_cast<std::size_t>(got.width));
    const int y = static_cast<int>(first / static_cast<std::size_t>(got.width));
    return "first differing pixel (" + std::to_string(x) + ", " + std::to_string(y) + "): " + hex(got.pixels[first])
           + ", the reference's " + hex(want.pixels[first]) + "; " + std::to_string(count) + " pixels differ";
}

bool gif_writer::open(const std::string& file, std::string& error)
{
    // Through a stdio file, which gets the usual permissions (giflib's own open makes
    // the file readable by its owner alone).
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (f == nullptr) {
        error = file + ": " + std::strerror(errno);
        return false;
    }
    int code = 0;
    GifFileType* gif = EGifOpen(f, gif_output, &code);
    if (gif == nullptr) {
        std::fclose(f);
        error = file + ": " + GifErrorString(code);
        return false;
    }
    file_ = f;
    EGifSetGifVersion(gif, true);  // GIF89a: frame times
    gif_ = gif;
    error_ = file;
    return true;
}

void gif_writer::add(const picture& frame, int ms)
{
    if (gif_ == nullptr || failed_) return;
    picture cut = frame;
    if (!pending_.pixels.empty() && (frame.width != pending_.width || frame.height != pending_.height)) {
        cut.width = pending_.width;
        cut.height = pending_.height;
        cut.pixels.assign(pending_.pixels.size(), 0);
        for (int y = 0; y < std::min(frame.height, cut.height); ++y)
            for (int x = 0; x < std::min(frame.width, cut.width); ++x)
                cut.pixels[static_cast<std::size_t>(y) * cut.width + x] = frame.at(x, y);
    }
    for (std::uint32_t& p : cut.pixels) p &= 0xffffff;
    if (!pending_.pixels.empty() && cut.pixels == pending_.pixels) {
        pending_ms_ += ms;
        return;
    }
    if (!pending_.pixels.empty() && !write_pending()) return;
    pending_ = std::move(cut);
    pending_ms_ = ms;
}

bool gif_writer::write_pending()
{
    auto* gif = static_cast<GifFileType*>(gif_);
    const picture& p = pending_;
    if (shown_.pixels.empty()) {
        if (EGifPutScreenDesc(gif, p.width, p.height, 8, 0, nullptr) == GIF_ERROR) return failed_ = true, false;
        // Loop for ever (the NETSCAPE2.0 application extension, count 0).
        const GifByteType loop[3] = {1, 0, 0};
        if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR
            || EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_ERROR
            || EGifPutExtensionBlock(gif, 3, loop) == GIF_ERROR || EGifPutExtensionTrailer(gif) == GIF_ERROR)
            return failed_ = true, false;
    }
    // Only the rectangle that changed since the frame before (where that one's colours
    // were reduced, they stay so until the pixels change).
    int x0 = 0, y0 = 0, x1 = p.width - 1, y1 = p.height - 1;
    if (!shown_.pixels.empty() && !changed_rect(p, shown_, x0, y0, x1, y1)) x0 = y0 = x1 = y1 = 0;
    const int w = x1 - x0 + 1, h = y1 - y0 + 1;

    // The rectangle's colours: exact when there are at most 256, else reduced.
    std::vector<GifByteType> index(static_cast<std::size_t>(w) * h);
    std::vector<GifColorType> colours;
    std::unordered_map<std::uint32_t, GifByteType> palette;
    bool exact = true;
    for (int y = y0; y <= y1 && exact; ++y)
        for (int x = x0; x <= x1; ++x) {
            const std::uint32_t c = p.at(x, y);
            auto found = palette.find(c);
            if (found == palette.end()) {
                if (palette.size() == 256) {
                    exact = false;
                    break;
                }
                found = palette.emplace(c, static_cast<GifByteType>(palette.size())).first;
                colours.push_back({static_cast<GifByteType>(c >> 16), static_cast<GifByteType>(c >> 8),
                                   static_cast<GifByteType>(c)});
            }
            index[static_cast<std::size_t>(y - y0) * w + (x - x0)] = found->second;
        }
    int size = 256;
    if (!exact) {
        std::vector<GifByteType> r(index.size()), g(index.size()), b(index.size());
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const std::size_t i = static_cast<std::size_t>(y - y0) * w + (x - x0);
                const std::uint32_t c = p.at(x, y);
                r[i] = static_cast<GifByteType>(c >> 16), g[i] = static_cast<GifByteType>(c >> 8),
                b[i] = static_cast<GifByteType>(c);
            }
        colours.assign(256, GifColorType{0, 0, 0});
        if (GifQuantizeBuffer(static_cast<unsigned>(w), static_cast<unsigned>(h), &size, r.data(), g.data(), b.data(),
                              index.data(), colours.data()) == GIF_ERROR)
            return failed_ = true, false;
    }
    // A colour map has a power of two entries, at least 2.
    int entries = 2;
    while (entries < static_cast<int>(colours.size())) entries *= 2;
    colours.resize(static_cast<std::size_t>(entries), GifColorType{0, 0, 0});
    ColorMapObject* map = GifMakeMapObject(entries, colours.data());
    if (map == nullptr) return failed_ = true, false;

    // Its time, in hundredths of a second, rounded so that the whole stays right.
    const long end_ms = written_ms_ + pending_ms_;
    const int delay = static_cast<int>((end_ms + 5) / 10 - (written_ms_ + 5) / 10);
    written_ms_ = end_ms;
    GraphicsControlBlock gcb{DISPOSE_DO_NOT, false, std::min(delay, 65535), NO_TRANSPARENT_COLOR};
    GifByteType ext[4];
    const std::size_t ext_len = EGifGCBToExtension(&gcb, ext);
    bool ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(ext_len), ext) != GIF_ERROR
              && EGifPutImageDesc(gif, x0, y0, w, h, false, map) != GIF_ERROR;
    for (int y = 0; ok && y < h; ++y)
        ok = EGifPutLine(gif, &index[static_cast<std::size_t>(y) * w], w) != GIF_ERROR;
    GifFreeMapObject(map);
    if (!ok) return failed_ = true, false;
    shown_ = p;
    return true;
}

bool gif_writer::close(std::string& error)
{
    if (gif_ == nullptr) return true;
    // A program that showed nothing gets one black pixel: a GIF needs an image.
    if (pending_.pixels.empty() && shown_.pixels.empty()) pending_ = picture{1, 1, {0}};
    if (!pending_.pixels.empty() && !failed_) write_pending();
    int code = 0;
    auto* gif = static_cast<GifFileType*>(gif_);
    const int last_error = gif->Error;
    gif_ = nullptr;
    const bool closed = EGifCloseFile(gif, &code) != GIF_ERROR;
    const bool flushed = std::fclose(static_cast<std::FILE*>(file_)) == 0;
    file_ = nullptr;
    if (!flushed && !failed_ && closed) {
        error = error_ + ": " + std::strerror(errno);
        return false;
    }
    if (failed_ || !closed) {
        error = error_ + ": " + GifErrorString(failed_ ? last_error : code);
        return false;
    }
    return true;
}

gif_writer::~gif_writer()
{
    std::string ignored;
    close(ignored);
}

}  // namespace genv_run
