// The libFuzzer harness of the image loaders.
// Each input is written to a file whose extension MARBLEFLOW_FUZZ_EXT names
// (gif, png, jpg, bmp, pcx; gif by default) and read back through loadImageFile,
// as the image start reads the user's file; a refusal without a reason is a
// fault of the loader and stops the run. Each input is read twice: whole, and
// with a fit to the canvas, as the image start asks for it, which reads big
// pictures reduced. GIF inputs are also drawn at 8 bits
// onto a smaller, shifted target, which takes the clipping paths the full-size
// 32-bit picture does not.
#include "decoders/gif.h"
#include "decoders/image_file.h"
#include "decoders/image_load.h"
#include "decoders/loaders.h"
#include "decoders/reduce.h"

#include <allegro.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace {

std::string inputPath;
bool gifInput = false;

void removeInput()
{
    std::remove(inputPath.c_str());
}

void drawGifShifted()
{
    GifAnimation* animation = readGifAnimation(inputPath.c_str());
    if (!animation)
        return;
    BITMAP* target = create_bitmap_ex(8, 37, 23);
    for (int i = 0; i < animation->imageCount; i++)
        renderGifFrame(animation, target, i, -5, 3);
    destroy_bitmap(target);
    destroyGifAnimation(animation);
}

// A fit into 640 x 480 keeping the picture's side, never below one pixel.
PictureSize canvasFit(PictureSize full)
{
    if (full.width >= full.height)
        return PictureSize{640, int32_t(std::max<int64_t>(1, int64_t(full.height) * 640 / full.width))};
    return PictureSize{int32_t(std::max<int64_t>(1, int64_t(full.width) * 480 / full.height)), 480};
}

void loadOnce(PictureFit* fit)
{
    PALETTE palette;
    if (BITMAP* picture = loadImageFile(inputPath.c_str(), palette, fit))
        destroy_bitmap(picture);
    else if (loadFailure()[0] == '\0')
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    install_allegro(SYSTEM_NONE, &errno, atexit);
    set_color_depth(32);
    registerImageLoaders();
    const char* extension = std::getenv("MARBLEFLOW_FUZZ_EXT");
    const std::string ext = extension ? extension : "gif";
    gifInput = ext == "gif";
    inputPath = (std::filesystem::temp_directory_path() /
                 ("marbleflow-fuzz-" + std::to_string(std::random_device{}()) + "." + ext))
                    .string();
    std::atexit(removeInput);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(inputPath.c_str(), "wb");
    if (!file)
        std::abort();
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    set_color_conversion(COLORCONV_NONE);
    loadOnce(nullptr);
    PictureFit fit{canvasFit, {0, 0}};
    loadOnce(&fit);
    if (gifInput)
        drawGifShifted();
    return 0;
}
