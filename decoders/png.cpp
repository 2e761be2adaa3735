// The PNG loader: a full libpng read first, then loadpng.
#include "decoders/png.h"

#include "decoders/image_file.h"
#include "decoders/image_load.h"

#include <loadpng.h>
#include <png.h>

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
        if (checkPictureSize("PNG:", png_get_image_width(png, info), png_get_image_height(png, info))) {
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

}  // namespace

BITMAP* loadPng(const char* path, RGB* palette)
{
    startLoad();
    try {
        std::vector<uint8_t> file;
        if (!readImageFile(path, file) || !chunkLengthsSane(file) || !readsCleanly(file))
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
