#include "decoders/png.h"

#include "decoders/loaders.h"
#include "platform/log.h"

#include <loadpng.h>
#include <png.h>

#include <cstdlib>

namespace {

void readFromPackfile(png_structp png, png_bytep data, png_size_t length)
{
    PACKFILE* file = static_cast<PACKFILE*>(png_get_io_ptr(png));
    if (pack_fread(data, long(length), file) != long(length))
        png_error(png, "PNG file ends early");
}

[[noreturn]] void logError(png_structp png, png_const_charp message)
{
    plat_debugLog(message);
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

bool readsCleanly(PACKFILE* file)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, logError, ignoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Set after setjmp, read after a jump back: they must live in memory.
    png_bytep volatile row = nullptr;
    volatile bool ok = false;
    if (info && setjmp(png_jmpbuf(png)) == 0) {
        png_set_read_fn(png, file, readFromPackfile);
        png_read_info(png, info);
        if (pictureSizeAllowed(png_get_image_width(png, info), png_get_image_height(png, info))) {
            // A whole row, whatever transformation libpng applies, fits in 8 bytes a pixel.
            row = static_cast<png_bytep>(std::malloc(size_t(png_get_image_width(png, info)) * 8));
            if (row) {
                readWhole(png, info, row);
                ok = true;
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
    PACKFILE* file = pack_fopen(path, "r");
    if (!file)
        return nullptr;
    const bool clean = readsCleanly(file);
    pack_fclose(file);
    return clean ? load_png(path, palette) : nullptr;
}
