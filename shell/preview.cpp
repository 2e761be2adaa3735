// The preview pane: canvas, pixel table and the platform's child window.
#include "shell/preview.h"

#include "palettes/pixel_table.h"
#include "platform/platform.h"
#include "state/canvas.h"

#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr int repaintPeriodMs = 15;

// The canvas shown through the pixel table, handed to the pane. Nothing paints
// the canvas or changes the palette in this mode, so this is done only when
// the size changes; every period then costs one request to the X server.
void makeFrame(int width, int height)
{
    if (canvas)
        destroy_bitmap(canvas);
    canvas = create_bitmap_ex(8, width, height);
    // Short of memory the pane keeps its black background.
    if (!canvas)
        return;
    clear_bitmap(canvas);
    std::vector<uint32_t> frame;
    try {
        frame.resize(size_t(width) * size_t(height));
    } catch (const std::bad_alloc&) {
        return;
    }
    for (int y = 0; y < height; y++) {
        const uint8_t* in = canvas->line[y];
        uint32_t* out = frame.data() + size_t(y) * size_t(width);
        for (int x = 0; x < width; x++)
            out[x] = pixelTable[in[x]];
    }
    setPreviewFrame(frame.data(), width, height);
}

}  // namespace

int runPreview(uint32_t parent)
{
    if (parent == 0) {
        std::fprintf(stderr, "marbleflow: the preview needs the id of its parent window (/p ID)\n");
        return -1;
    }
    install_allegro(SYSTEM_NONE, &errno, atexit);
    int width = 0, height = 0;
    std::string failure;
    if (!openPreview(parent, width, height, failure)) {
        std::fprintf(stderr, "marbleflow: %s\n", failure.c_str());
        return -1;
    }
    // From the paint palette as it starts: all zeros, black.
    rebuildPixelTable();
    makeFrame(width, height);
    for (;;) {
        switch (waitForPreview(repaintPeriodMs, width, height)) {
        case PreviewEvent::Repaint:
            showPreviewFrame();
            break;
        case PreviewEvent::Resized:
            makeFrame(width, height);
            showPreviewFrame();
            break;
        case PreviewEvent::Closed:
            if (canvas)
                destroy_bitmap(canvas);
            canvas = nullptr;
            closePreview();
            return 0;
        }
    }
}
