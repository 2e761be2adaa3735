// The PNG loader: a full libpng read first, then loadpng.
#include "decoders/png.h"

#include "decoders/image_file.h"
#include "decoders/image_load.h"
#include "decoders/reduce.h"

#include <loadpng.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

// libpng's own limit for the data of one chunk other than IDAT, which it only
// warns about before allocating and clearing whatever a chunk's length says.
constexpr uint32_t maxChunkBytes = 8000000;

uint32_t be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// The signature, then no chunk but image data longer than maxChunkBytes, up to
// IEND or the end of the file. A refusal gives its reason.
bool chunkLengthsSane(const std::vector<uint8_t>& file)
{
    if (file.size() < 8 || std::memcmp(file.data(), "\x89PNG\r\n\x1a\n", 8) != 0) {
        refuseLoad("PNG: not a PNG file");
        return false;
    }
    for (size_t at = 8; at + 8 <= file.size();) {
        const uint32_t length = be32(&file[at]);
        const bool imageData = std::memcmp(&file[at + 4], "IDAT", 4) == 0;
        if (length > maxChunkBytes && !imageData) {
            refuseLoad("PNG: chunk other than image data longer than %u bytes", unsigned(maxChunkBytes));
            return false;
        }
        if (std::memcmp(&file[at + 4], "IEND", 4) == 0)
            break;
        at += 12 + size_t(length);
    }
    return true;
}

struct PngInput {
    const std::vector<uint8_t>* file;
    size_t position;
};

void readFromMemory(png_structp png, png_bytep data, png_size_t length)
{
    PngInput* in = static_cast<PngInput*>(png_get_io_ptr(png));
    if (length > in->file->size() - in->position)
        png_error(png, "file ends early");
    std::memcpy(data, in->file->data() + in->position, length);
    in->position += length;
}

[[noreturn]] void refuseWithError(png_structp png, png_const_charp message)
{
    refuseLoadWithMessage("PNG", message);
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp)
{
}

// Decodes every row of every pass into one scratch row, then the chunks after
// the pixels, as loadpng will. Runs under libpng's error jump.
void readWhole(png_structp png, png_infop info, png_bytep row)
{
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    for (int pass = 0; pass < passes; pass++)
        for (png_uint_32 y = 0; y < height; y++)
            png_read_row(png, row, nullptr);
    png_read_end(png, info);
}

bool readsCleanly(const std::vector<uint8_t>& file)
{
    PngInput in{&file, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, refuseWithError, ignoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info)
        refuseLoad("out of memory");
    // Set after setjmp, read after a jump back: they must live in memory.
    png_bytep volatile row = nullptr;
    volatile bool ok = false;
    if (info && setjmp(png_jmpbuf(png)) == 0) {
        png_set_read_fn(png, &in, readFromMemory);
        png_read_info(png, info);
        if (checkPictureSize("PNG:", png_get_image_width(png, info), png_get_image_height(png, info), 4)) {
            // A whole row, whatever transformation libpng applies, fits in 8 bytes a pixel.
            row = static_cast<png_bytep>(std::malloc(size_t(png_get_image_width(png, info)) * 8));
            if (row) {
                readWhole(png, info, row);
                ok = true;
            } else {
                refuseLoad("out of memory");
            }
        }
    }
    std::free(row);
    png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
    return ok;
}

// The screen gamma loadpng corrects for: its setting, or SCREEN_GAMMA, or 2.2.
double screenGamma()
{
    if (_png_screen_gamma != -1.0)
        return _png_screen_gamma;
    const char* gamma = std::getenv("SCREEN_GAMMA");
    return gamma ? std::atof(gamma) : 2.2;
}

// libpng's transformations as loadpng sets them, and the palette as loadpng
// writes it; the picture's depth after them. Runs under libpng's error jump.
int transformAsLoadpng(png_structp png, png_infop info, RGB* palette)
{
    const int bitDepth = png_get_bit_depth(png, info);
    const int colourType = png_get_color_type(png, info);
    png_set_packing(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand(png);
    // A transparent colour makes a full alpha channel, a palette file's too.
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (bitDepth == 16)
        png_set_strip_16(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if (_png_screen_gamma != 0.0) {
        int intent = 0;
        double imageGamma = 0.45455;
        if (!png_get_sRGB(png, info, &intent))
            png_get_gAMA(png, info, &imageGamma);
        png_set_gamma(png, screenGamma(), imageGamma);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    if (colourType & PNG_COLOR_MASK_PALETTE) {
        png_colorp colours = nullptr;
        int count = 0;
        if (png_get_PLTE(png, info, &colours, &count)) {
            for (int i = 0; i < PAL_SIZE; i++) {
                const bool inTable = i < count;
                palette[i].r = inTable ? colours[i].red >> 2 : 0;
                palette[i].g = inTable ? colours[i].green >> 2 : 0;
                palette[i].b = inTable ? colours[i].blue >> 2 : 0;
            }
        }
    } else {
        generate_332_palette(palette);
    }
    const int depth = int(png_get_rowbytes(png, info) * 8 / png_get_image_width(png, info));
    if (depth == 24 || depth == 32) {
        // Blue first in memory where the library's layout wants it.
        const int blue = makecol_depth(depth, 0, 0, 255);
        if (reinterpret_cast<const uint8_t*>(&blue)[0] == 255)
            png_set_bgr(png);
    }
    return std::max(depth, 8);
}

// Decodes the rows under libpng's error jump into sampled, reading every pass
// of an interlaced file into the full rows it keeps (kept, one after another).
void readSampled(png_structp png, png_infop info, SampledPicture& sampled, png_bytep scratch,
                 std::vector<uint8_t>& kept)
{
    const int passes = png_get_interlace_type(png, info) == PNG_INTERLACE_NONE ? 1 : 7;
    const png_uint_32 height = png_get_image_height(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    for (int pass = 0; pass < passes; pass++) {
        size_t keptRow = 0;
        for (png_uint_32 y = 0; y < height; y++) {
            const bool keeps = keepsRow(sampled, int32_t(y));
            if (passes == 1) {
                png_read_row(png, scratch, nullptr);
                if (keeps)
                    takeRow(sampled, int32_t(y), scratch);
            } else {
                png_read_row(png, keeps ? &kept[keptRow++ * rowBytes] : scratch, nullptr);
            }
        }
    }
    if (passes > 1) {
        size_t keptRow = 0;
        for (png_uint_32 y = 0; y < height; y++)
            if (keepsRow(sampled, int32_t(y)))
                takeRow(sampled, int32_t(y), &kept[keptRow++ * rowBytes]);
    }
    png_read_end(png, info);
}

// A picture beyond twice the canvas each way, read once with libpng straight
// into its fitted size: only the rows and columns the fit picks are kept, as
// loadpng would have laid them. Null with whole set when the picture is to be
// read whole; null otherwise when it fails, with its reason.
BITMAP* readReduced(const std::vector<uint8_t>& file, RGB* palette, bool& whole)
{
    whole = false;
    PngInput in{&file, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, refuseWithError, ignoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info)
        refuseLoad("out of memory");
    // Set after setjmp, read after a jump back: they must live in memory.
    SampledPicture sampled;
    std::vector<uint8_t> kept;
    png_bytep volatile scratch = nullptr;
    BITMAP* volatile picture = nullptr;
    volatile bool ok = false;
    // What loadpng leaves of the palette it writes stays as it was.
    PALETTE brought;
    std::memcpy(brought, palette, sizeof brought);
    if (info && setjmp(png_jmpbuf(png)) == 0) {
        png_set_read_fn(png, &in, readFromMemory);
        png_read_info(png, info);
        const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
        const PictureSize fitted = reducedSize(width, height);
        whole = fitted.width == 0;
        if (!whole && checkPictureSize("PNG:", width, height, 0)) {
            const int depth = transformAsLoadpng(png, info, brought);
            const size_t rowBytes = png_get_rowbytes(png, info);
            const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
            bool started =
                checkBufferBytes("PNG:", "interlaced rows", interlaced ? int64_t(rowBytes) * fitted.height : 0);
            if (started && !startSampledPicture(sampled, depth, PictureSize{int32_t(width), int32_t(height)}, fitted)) {
                refuseLoad("out of memory");
                started = false;
            }
            if (started) {
                picture = sampled.picture;
                scratch = static_cast<png_bytep>(std::malloc(rowBytes));
                if (interlaced)
                    kept.resize(rowBytes * size_t(fitted.height));
                if (scratch) {
                    readSampled(png, info, sampled, scratch, kept);
                    ok = true;
                } else {
                    refuseLoad("out of memory");
                }
            }
        }
    }
    std::free(scratch);
    png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
    if (!ok) {
        if (picture)
            destroy_bitmap(picture);
        return nullptr;
    }
    std::memcpy(palette, brought, sizeof brought);
    return picture;
}

}  // namespace

BITMAP* loadPng(const char* path, RGB* palette)
{
    startLoad();
    try {
        std::vector<uint8_t> file;
        if (!readImageFile(path, file) || !chunkLengthsSane(file))
            return nullptr;
        bool whole = false;
        PALETTE scratch;
        BITMAP* reduced = readReduced(file, palette ? palette : scratch, whole);
        if (!whole)
            return reduced;
        if (!readsCleanly(file))
            return nullptr;
        BITMAP* picture = load_memory_png(file.data(), int(file.size()), palette);
        if (!picture)
            refuseLoad("PNG: decoder refused the file");
        return picture;
    } catch (const std::bad_alloc&) {
        refuseLoad("out of memory");
        return nullptr;
    }
}
