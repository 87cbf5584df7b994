// pictures.cpp - PNG files through libpng (written by its simplified interface, read
// in full by the other one), the comparison of two pictures within a tolerance, and the
// GIF animation through giflib, its frames of many colours reduced by libimagequant.
//
// SPDX-License-Identifier: Zlib
#include "pictures.hpp"

#include <gif_lib.h>  // EGifOpenFileName, EGifPutImageDesc, GifQuantizeBuffer
#include <png.h>      // png_image_write_to_stdio; png_read_image and its transforms

#ifdef GENV_RUN_IMAGEQUANT
#include <libimagequant.h>  // liq_image_quantize, liq_write_remapped_image
#endif

#include <algorithm>      // std::min, std::max
#include <cstdio>         // std::snprintf, std::fwrite
#include <csetjmp>        // setjmp (libpng's errors)
#include <cstdlib>        // std::abs
#include <cstring>        // std::memcpy
#include <unordered_map>  // std::unordered_map

#include "host.hpp"  // staged_file, open_for_reading

namespace genv_run {

namespace {

// Packs the pixels for libpng as tightly spaced R, G, B bytes: pixel i fills bytes 3i to 3i+2,
// with red taken from bits 16 to 23. The casts drop whatever sits above each byte, so bits 24 and
// up of a pixel never reach the file.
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

// The mask keeps the result at seven characters, such as "#0a0b0c", well within the buffer.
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
    // An empty rectangle to start from: the minima lie past the last column and row and the maxima
    // before the first. When the pictures are equal the outputs keep these values, so a caller
    // must not use them after false.
    x0 = a.width, y0 = a.height, x1 = -1, y1 = -1;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.at(x, y) != b.at(x, y)) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                // Rows are walked downwards, so the latest differing row is the largest and y1
                // needs no max.
                y0 = std::min(y0, y), y1 = y;
            }
    return x1 >= 0;
}

// giflib's output function: writes to the stdio file in the GIF's user data.
int gif_output(GifFileType* gif, const GifByteType* data, int n)
{
    // giflib compares the returned count with n, so a short write, as on a full disk, turns into
    // GIF_ERROR in the call that caused it.
    return static_cast<int>(
        std::fwrite(data, 1, static_cast<std::size_t>(n), static_cast<std::FILE*>(gif->UserData)));
}

// Reduces the colours of the w x h rectangle at (x0, y0) to at most 256: `index` gets
// each pixel's entry, `colours` the palette. libimagequant, where it was built with;
// else giflib's own quantiser.
bool reduce_colours(const picture& p, int x0, int y0, int w, int h, std::vector<GifByteType>& index,
                    std::vector<GifColorType>& colours)
{
#ifdef GENV_RUN_IMAGEQUANT
    // The caller has already sized index to w * h, and both branches take the pixel count from it.
    // Rows are packed without gaps, so entry y * w + x belongs to pixel (x0 + x, y0 + y).
    std::vector<unsigned char> rgba(index.size() * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t c = p.at(x0 + x, y0 + y);
            unsigned char* o = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            o[0] = static_cast<unsigned char>(c >> 16), o[1] = static_cast<unsigned char>(c >> 8);
            o[2] = static_cast<unsigned char>(c), o[3] = 255;
        }
    liq_attr* attr = liq_attr_create();
    if (attr == nullptr) return false;
    liq_image* image = liq_image_create_rgba(attr, rgba.data(), w, h, 0);
    liq_result* result = nullptr;
    bool ok = image != nullptr && liq_image_quantize(image, attr, &result) == LIQ_OK;
    // No dithering: the next frame's unchanged pixels stay the same, and a slide's
    // gradient stays smooth.
    ok = ok && liq_set_dithering_level(result, 0.0f) == LIQ_OK
         && liq_write_remapped_image(result, image, index.data(), index.size()) == LIQ_OK;
    // The palette belongs to the result, so its entries are copied out before the result is
    // destroyed. On failure colours is left as it came in.
    if (ok) {
        const liq_palette* pal = liq_get_palette(result);
        colours.clear();
        for (unsigned i = 0; i < pal->count; ++i)
            colours.push_back({pal->entries[i].r, pal->entries[i].g, pal->entries[i].b});
    }
    // Reached on success and on failure alike; the null checks cover a run that stopped before the
    // image or the result existed.
    if (result != nullptr) liq_result_destroy(result);
    if (image != nullptr) liq_image_destroy(image);
    liq_attr_destroy(attr);
    return ok;
#else
    std::vector<GifByteType> r(index.size()), g(index.size()), b(index.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            const std::uint32_t c = p.at(x0 + x, y0 + y);
            r[i] = static_cast<GifByteType>(c >> 16), g[i] = static_cast<GifByteType>(c >> 8),
            b[i] = static_cast<GifByteType>(c);
        }
    // The size goes in as the number of entries wanted and is overwritten with the number used.
    // colours keeps all 256 entries, the unused ones included, which is already a valid size for a
    // colour map.
    int size = 256;
    colours.assign(256, GifColorType{0, 0, 0});
    return GifQuantizeBuffer(static_cast<unsigned>(w), static_cast<unsigned>(h), &size, r.data(), g.data(),
                             b.data(), index.data(), colours.data())
           != GIF_ERROR;
#endif
}

// What libpng said when it gave up: its error function keeps the message and jumps
// back to decode_png.
struct png_reading {
    std::string message;
    std::string warning;  // the first, which says what was wrong with a header libpng refuses
    png_structp png = nullptr;
    png_infop info = nullptr;
};

void png_failed(png_structp png, png_const_charp message)
{
    png_reading& r = *static_cast<png_reading*>(png_get_error_ptr(png));
    if (r.message.empty()) r.message = message;  // else decode_png's own, already there
    png_longjmp(png, 1);
}
void png_warned(png_structp png, png_const_charp message)
{
    png_reading& r = *static_cast<png_reading*>(png_get_error_ptr(png));
    if (r.warning.empty()) r.warning = message;
}

// Decodes the whole PNG file `f` into `p` as it is stored, 8 bits a channel (16-bit
// samples scaled, v * 257 back to v; no gamma is applied: a gAMA chunk changes nothing),
// alpha composed on black; every chunk's CRC checked up to the file's end. With `width`
// and `height` given and not the header's, only the header's size is kept. The C++
// objects it fills (`p`, `rows`) belong to the caller, as libpng's errors jump back here
// past no destructor.
bool decode_png(std::FILE* f, png_reading& r, int width, int height, picture& p, std::vector<png_bytep>& rows)
{
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, png_failed, png_warned);
    if (r.png == nullptr) return r.message = "out of memory", false;
    r.info = png_create_info_struct(r.png);
    if (r.info == nullptr || setjmp(png_jmpbuf(r.png))) {
        if (r.message.empty()) r.message = "out of memory";
        png_destroy_read_struct(&r.png, &r.info, nullptr);
        return false;
    }
    png_init_io(r.png, f);
    png_set_user_limits(r.png, 16383, 32767);
    png_set_crc_action(r.png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    png_read_info(r.png, r.info);
    const png_uint_32 w = png_get_image_width(r.png, r.info), h = png_get_image_height(r.png, r.info);
    if (width != 0 && height != 0 && (w != png_uint_32(width) || h != png_uint_32(height))) {
        p.width = static_cast<int>(w);
        p.height = static_cast<int>(h);
        png_destroy_read_struct(&r.png, &r.info, nullptr);
        return true;
    }
    if (std::uint64_t(w) * h > max_picture_pixels) {
        r.message = "a picture of " + std::to_string(w) + "x" + std::to_string(h)
                    + ", more pixels than genv-run compares (" + std::to_string(max_picture_pixels)
                    + ", 4096x4096)";
        png_error(r.png, "too large");
    }
    png_set_expand(r.png);    // a palette, grey below 8 bits, transparency: RGB(A), 8 or 16 bits
    png_set_scale_16(r.png);  // 16 bits to 8, rounded: v * 257 is v again
    png_set_gray_to_rgb(r.png);
    png_set_add_alpha(r.png, 0xff, PNG_FILLER_AFTER);  // every pixel R, G, B, A
    png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    if (png_get_rowbytes(r.png, r.info) != std::size_t(w) * 4) png_error(r.png, "an unknown pixel format");
    p.pixels.resize(std::size_t(w) * h);
    rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = reinterpret_cast<png_bytep>(&p.pixels[std::size_t(y) * w]);
    png_read_image(r.png, rows.data());
    png_read_end(r.png, nullptr);  // the chunks after the pixels, and their CRCs
    png_destroy_read_struct(&r.png, &r.info, nullptr);
    p.width = static_cast<int>(w);
    p.height = static_cast<int>(h);
    for (std::uint32_t& px : p.pixels) {
        unsigned char b[4];
        std::memcpy(b, &px, 4);
        const auto on_black = [&](int c) { return (std::uint32_t(b[c]) * b[3] + 127) / 255; };
        px = (on_black(0) << 16) | (on_black(1) << 8) | on_black(2);
    }
    return true;
}

}  // namespace

// Writes p as 8-bit RGB through a staged file. Commit comes only after libpng has written
// everything; a failure before that returns with libpng's message, or the one from open, in error.
bool write_png(const picture& p, const std::string& file, std::string& error)
{
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = static_cast<png_uint_32>(p.width);
    img.height = static_cast<png_uint_32>(p.height);
    img.format = PNG_FORMAT_RGB;
    const std::vector<unsigned char> rgb = rgb_bytes(p);
    host::staged_file out(file);
    if (!out.open(error)) return false;
    // The zero row stride means rows are packed as rgb_bytes leaves them, top row first.
    if (png_image_write_to_stdio(&img, out.file(), 0, rgb.data(), 0, nullptr) == 0) {
        error = file + ": " + img.message;
        return false;
    }
    return out.commit(error);
}

bool read_png(const std::string& file, picture& p, std::string& error, int width, int height)
{
    std::FILE* f = host::open_for_reading(file, error);
    if (f == nullptr) return false;
    p = picture{};
    png_reading r;
    std::vector<png_bytep> rows;
    const bool ok = decode_png(f, r, width, height, p, rows);
    std::fclose(f);
    if (ok) return true;
    p = picture{};
    error = file + ": " + (r.message == "Read Error" ? "the file ends early: it is cut short" : r.message)
            + (r.warning.empty() ? "" : " (" + r.warning + ")");
    return false;
}

// Counts a pixel as differing when its worst channel is off by more than tolerance: 0x102030
// against 0x102535 is off by 5, so it differs at tolerance 4 and passes at 5. diff is cleared
// before the inputs are read, so it must not be the same object as got or want. It stays empty
// when the sizes differ or no pixel does.
difference compare(const picture& got, const picture& want, int tolerance, picture& diff)
{
    difference d;
    diff = picture{};
    if (got.width != want.width || got.height != want.height || want.pixels.size() != got.pixels.size()) {
        d.same_size = false;
        return d;
    }
    diff = got;
    for (std::size_t i = 0; i < got.pixels.size(); ++i) {
        const std::uint32_t p = got.pixels[i] & 0xffffff, q = want.pixels[i] & 0xffffff;
        int most = 0;
        for (int shift = 0; shift <= 16; shift += 8)
            most = std::max(most, std::abs(int((p >> shift) & 0xff) - int((q >> shift) & 0xff)));
        // Taken before the tolerance test, so max_channel also covers differences that were
        // accepted.
        d.max_channel = std::max(d.max_channel, most);
        if (most > tolerance) {
            // Pixels run row by row, so the first one found is the topmost, and the leftmost in
            // its row.
            if (d.differing++ == 0) {
                d.first_x = static_cast<int>(i % static_cast<std::size_t>(got.width));
                d.first_y = static_cast<int>(i / static_cast<std::size_t>(got.width));
                d.got = p;
                d.want = q;
            }
            diff.pixels[i] = 0xff0000;
        } else {
            // The mask removes the bits that the shift pushes from one channel into the next:
            // white, 0xffffff, becomes 0x3f3f3f. The differing pixels stand out in red against
            // this.
            diff.pixels[i] = (p >> 2) & 0x3f3f3f;  // a quarter of the brightness
        }
    }
    if (d.differing == 0) diff = picture{};
    d.share = got.pixels.empty() ? 0 : double(d.differing) / double(got.pixels.size());
    return d;
}

// Returns an empty string when nothing differs. got and want are used only for their sizes; the
// rest comes from d, whose share is a fraction and is turned into a percentage here, 0.012 giving
// "1.2 %".
std::string describe(const difference& d, const picture& got, const picture& want)
{
    if (!d.same_size)
        return "the size is " + std::to_string(got.width) + "x" + std::to_string(got.height)
               + ", the reference's " + std::to_string(want.width) + "x" + std::to_string(want.height);
    if (d.differing == 0) return "";
    char share[32];
    std::snprintf(share, sizeof share, "%.4g", 100 * d.share);
    return "first differing pixel (" + std::to_string(d.first_x) + ", " + std::to_string(d.first_y)
           + "): " + hex(d.got) + ", the reference's " + hex(d.want) + "; " + std::to_string(d.differing)
           + (d.differing == 1 ? " pixel differs (" : " pixels differ (") + share + " %), a channel by up to "
           + std::to_string(d.max_channel);
}

gif_writer::gif_writer() = default;

// Prepares the file and giflib's handle but writes no picture yet: the screen size is not known
// until write_pending handles the first one. A scale below 1 counts as 1.
bool gif_writer::open(const std::string& file, long max_frames, int scale, int width, std::string& error)
{
    file_ = std::make_unique<host::staged_file>(file);
    if (!file_->open(error)) return false;
    int code = 0;
    GifFileType* gif = EGifOpen(file_->file(), gif_output, &code);
    if (gif == nullptr) {
        file_->abandon();
        error = file + ": " + GifErrorString(code);
        return false;
    }
    EGifSetGifVersion(gif, true);  // GIF89a: frame times
    gif_ = gif;
    // error_ holds just the file name, which close puts in front of giflib's message.
    error_ = file;
    max_frames_ = max_frames;
    scale_ = scale < 1 ? 1 : scale;
    width_ = width;
    return true;
}

picture gif_writer::scaled(const picture& p) const
{
    if ((scale_ <= 1 && width_ <= 0) || p.width <= 0 || p.height <= 0) return p;
    const long long w = width_ > 0 ? width_ : static_cast<long long>(p.width) * scale_;
    const long long h =
        width_ > 0
            ? std::max<long long>(1, (static_cast<long long>(p.height) * width_ + p.width / 2) / p.width)
            : static_cast<long long>(p.height) * scale_;
    picture out{static_cast<int>(w), static_cast<int>(std::min<long long>(h, 65535)), {}};
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y) {
        // The source rows and columns under this pixel: averaged when shrinking, the
        // nearest one when growing.
        const long long sy0 = static_cast<long long>(y) * p.height / out.height;
        const long long sy1 = std::max(sy0 + 1, static_cast<long long>(y + 1) * p.height / out.height);
        for (int x = 0; x < out.width; ++x) {
            const long long sx0 = static_cast<long long>(x) * p.width / out.width;
            const long long sx1 = std::max(sx0 + 1, static_cast<long long>(x + 1) * p.width / out.width);
            unsigned long long r = 0, g = 0, b = 0, n = 0;
            for (long long sy = sy0; sy < sy1; ++sy)
                for (long long sx = sx0; sx < sx1; ++sx, ++n) {
                    const std::uint32_t c = p.at(static_cast<int>(sx), static_cast<int>(sy));
                    r += c >> 16 & 0xff, g += c >> 8 & 0xff, b += c & 0xff;
                }
            out.pixels[static_cast<std::size_t>(y) * out.width + x] = std::uint32_t((r + n / 2) / n) << 16
                                                                      | std::uint32_t((g + n / 2) / n) << 8
                                                                      | std::uint32_t((b + n / 2) / n);
        }
    }
    return out;
}

// Takes the next picture, shown for ms milliseconds. It is held in pending_ and not written, since
// its full time is known only once a different picture arrives or close is called. False means the
// frame limit is reached; a write failure still returns true and is reported by close.
bool gif_writer::add(const picture& shown, int ms)
{
    if (gif_ == nullptr || failed_) return true;
    // Tested before the comparison with pending_, so once the limit is reached even a repeat of
    // the last picture is refused and adds no time.
    if (max_frames_ > 0 && frames_ >= max_frames_) return false;
    const picture frame = scaled(shown);
    picture cut = frame;
    // The GIF's screen has the size of the first picture, so a later one of another size is cut at
    // the right and bottom, or filled up with black.
    if (!pending_.pixels.empty() && (frame.width != pending_.width || frame.height != pending_.height)) {
        cut.width = pending_.width;
        cut.height = pending_.height;
        cut.pixels.assign(pending_.pixels.size(), 0);
        for (int y = 0; y < std::min(frame.height, cut.height); ++y)
            for (int x = 0; x < std::min(frame.width, cut.width); ++x)
                cut.pixels[static_cast<std::size_t>(y) * cut.width + x] = frame.at(x, y);
    }
    // Clears the bits above the colour, so that equality, the changed rectangle and the palette
    // depend on RGB alone.
    for (std::uint32_t& p : cut.pixels) p &= 0xffffff;
    if (!pending_.pixels.empty() && cut.pixels == pending_.pixels) {
        pending_ms_ += ms;
        return true;
    }
    // The old picture has to be written before pending_ is replaced, with the time gathered for it
    // so far.
    if (!pending_.pixels.empty() && !write_pending()) return true;
    pending_ = std::move(cut);
    pending_ms_ = ms;
    ++frames_;
    return true;
}

// Writes pending_ as the next GIF image and then makes it shown_. An empty shown_ marks the first
// image, which puts the screen descriptor and the loop extension ahead of it. Any failure sets
// failed_, after which add ignores pictures and close discards the file.
bool gif_writer::write_pending()
{
    auto* gif = static_cast<GifFileType*>(gif_);
    const picture& p = pending_;
    if (shown_.pixels.empty()) {
        // No global colour map is given; each image below brings its own.
        if (EGifPutScreenDesc(gif, p.width, p.height, 8, 0, nullptr) == GIF_ERROR)
            return failed_ = true, false;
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
    // The first image covers the whole screen. Should nothing have changed, a single pixel is
    // written, because the frame's time needs an image to belong to.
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
                // A 257th colour ends both loops. The entries and colours gathered by then are
                // partial, and reduce_colours replaces them.
                if (palette.size() == 256) {
                    exact = false;
                    break;
                }
                // The size is read before the insertion, so the first colour gets 0 and the last
                // possible one 255, matching its place in colours.
                found = palette.emplace(c, static_cast<GifByteType>(palette.size())).first;
                colours.push_back({static_cast<GifByteType>(c >> 16), static_cast<GifByteType>(c >> 8),
                                   static_cast<GifByteType>(c)});
            }
            index[static_cast<std::size_t>(y - y0) * w + (x - x0)] = found->second;
        }
    if (!exact && !reduce_colours(p, x0, y0, w, h, index, colours)) return failed_ = true, false;
    // A colour map has a power of two entries, at least 2.
    int entries = 2;
    while (entries < static_cast<int>(colours.size())) entries *= 2;
    // Fills up with black entries that no pixel refers to: 5 colours become 8 entries.
    colours.resize(static_cast<std::size_t>(entries), GifColorType{0, 0, 0});
    ColorMapObject* map = GifMakeMapObject(entries, colours.data());
    if (map == nullptr) return failed_ = true, false;

    // Its time, in hundredths of a second, rounded so that the whole stays right.
    const long end_ms = written_ms_ + pending_ms_;
    // Rounds the end times and not each duration, so errors don't add up. Three frames of 16 ms
    // end at 16, 32 and 48 ms, which round to 2, 3 and 5, giving delays of 2, 1 and 2.
    const int delay = static_cast<int>((end_ms + 5) / 10 - (written_ms_ + 5) / 10);
    written_ms_ = end_ms;
    // Each image is left in place when the next comes, which is what allows the next one to carry
    // only its changed rectangle. The delay field has 16 bits, hence the cap.
    GraphicsControlBlock gcb{DISPOSE_DO_NOT, false, std::min(delay, 65535), NO_TRANSPARENT_COLOR};
    GifByteType ext[4];
    const std::size_t ext_len = EGifGCBToExtension(&gcb, ext);
    // The graphics control block applies to the image that follows it, so it goes out first.
    bool ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(ext_len), ext) != GIF_ERROR
              && EGifPutImageDesc(gif, x0, y0, w, h, false, map) != GIF_ERROR;
    for (int y = 0; ok && y < h; ++y)
        ok = EGifPutLine(gif, &index[static_cast<std::size_t>(y) * w], w) != GIF_ERROR;
    // The map is freed whether or not the writing succeeded.
    GifFreeMapObject(map);
    if (!ok) return failed_ = true, false;
    // Keeps the picture with its full colours, not the reduced ones, so the next comparison sees
    // only real changes.
    shown_ = p;
    return true;
}

// Writes the held picture, ends the GIF and commits the file, or discards it if anything failed
// since open. This is where an earlier write failure comes to light. Without an open GIF, as on a
// second call, it does nothing and returns true.
bool gif_writer::close(std::string& error)
{
    if (gif_ == nullptr) return true;
    // A program that showed nothing gets one black pixel: a GIF needs an image.
    if (pending_.pixels.empty() && shown_.pixels.empty()) pending_ = picture{1, 1, {0}};
    // The result can be ignored, since a failure is also recorded in failed_.
    if (!pending_.pixels.empty() && !failed_) write_pending();
    int code = 0;
    auto* gif = static_cast<GifFileType*>(gif_);
    // Read before EGifCloseFile, which frees the handle. Clearing gif_ first likewise keeps the
    // destructor from closing it again.
    const int last_error = gif->Error;
    gif_ = nullptr;
    const bool closed = EGifCloseFile(gif, &code) != GIF_ERROR;
    if (failed_ || !closed) {
        error = error_ + ": " + GifErrorString(failed_ ? last_error : code);
        file_->abandon();
        return false;
    }
    return file_->commit(error);
}

// Drops an unfinished GIF. giflib is closed first, because closing may still write through the
// staged file's handle. After close gif_ is null, so only the staged file's abandon is called.
void gif_writer::abandon()
{
    if (gif_ != nullptr) {
        int code = 0;
        EGifCloseFile(static_cast<GifFileType*>(gif_), &code);
        gif_ = nullptr;
    }
    if (file_) file_->abandon();
}

// A writer destroyed without close leaves through abandon, so its GIF is not committed.
gif_writer::~gif_writer() { abandon(); }

}  // namespace genv_run
