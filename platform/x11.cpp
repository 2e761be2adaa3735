// The X11 pieces the full-screen window, the preview pane and the display mode's window share.
#include "platform/x11.h"

#include <allegro.h>

#include <X11/Xutil.h>

#include <cstdint>
#include <cstdlib>

namespace {

// Counts the zero bits below the lowest set bit, so 0xff0000 gives 16; a mask of 0 gives 0.
int lowestBit(unsigned long mask)
{
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        shift++;
    }
    return shift;
}

// True only for a full byte at bit 0, 8, 16 or 24: 0xff00 passes, while 0xfc00 and 0 fail because
// the mask must equal 0xff shifted by its lowest bit.
bool isByteMask(unsigned long mask)
{
    const int shift = lowestBit(mask);
    return shift % 8 == 0 && shift <= 24 && mask == (0xfful << shift);
}

}  // namespace

Display* openXDisplay(std::string& failure, const std::string& name)
{
    Display* display = XOpenDisplay(name.empty() ? nullptr : name.c_str());
    if (!display) {
        // With no name given, the reason quotes $DISPLAY itself, or says it is unset.
        const char* shown = name.empty() ? std::getenv("DISPLAY") : name.c_str();
        failure = shown && *shown ? std::string("cannot open the X display \"") + shown + "\""
                                  : std::string("no X display (DISPLAY is not set)");
    }
    return display;
}

bool hasFrameLayout(Display* display, const Visual* visual, int depth)
{
    int count = 0;
    int bitsPerPixel = 0;
    if (XPixmapFormatValues* formats = XListPixmapFormats(display, &count)) {
        // The last format of this depth wins; with none, bitsPerPixel stays 0 and the layout is
        // refused.
        for (int i = 0; i < count; i++)
            if (formats[i].depth == depth)
                bitsPerPixel = formats[i].bits_per_pixel;
        XFree(formats);
    }
    return visual->c_class == TrueColor && bitsPerPixel == 32 && isByteMask(visual->red_mask) &&
           isByteMask(visual->green_mask) && isByteMask(visual->blue_mask);
}

Visual* chooseFrameVisual(Display* display, std::string& failure)
{
    const int screenNumber = DefaultScreen(display);
    XVisualInfo info;
    if (!XMatchVisualInfo(display, screenNumber, 24, TrueColor, &info)) {
        failure = "no 24-bit true-colour visual on the X display";
        return nullptr;
    }
    // The default visual is preferred when it qualifies, so the window need not differ from the
    // screen's usual format.
    if (DefaultDepth(display, screenNumber) == 24 && DefaultVisual(display, screenNumber)->c_class == TrueColor)
        info.visual = DefaultVisual(display, screenNumber);
    if (!hasFrameLayout(display, info.visual, 24)) {
        failure = "the X display has no 32-bit pixel layout";
        return nullptr;
    }
    return info.visual;
}

void setChannelShifts(const Visual* visual)
{
    _rgb_r_shift_32 = lowestBit(visual->red_mask);
    _rgb_g_shift_32 = lowestBit(visual->green_mask);
    _rgb_b_shift_32 = lowestBit(visual->blue_mask);
    // Alpha takes the byte the colour channels leave free.
    _rgb_a_shift_32 = 48 - _rgb_r_shift_32 - _rgb_g_shift_32 - _rgb_b_shift_32;
}

XImage* createImageOver(Display* display, Visual* visual, char* data, int width, int height)
{
    XImage* image = XCreateImage(display, visual, 24, ZPixmap, 0, data, unsigned(width), unsigned(height), 32, 0);
    if (!image)
        return nullptr;
    // The first byte of a 16-bit 1 is nonzero only on a little-endian host.
    const uint16_t probe = 1;
    image->byte_order = *reinterpret_cast<const uint8_t*>(&probe) ? LSBFirst : MSBFirst;
    return image;
}

void destroyImageOver(XImage* image)
{
    if (!image)
        return;
    // Nulled first so that XDestroyImage leaves the caller's pixels alone.
    image->data = nullptr;
    XDestroyImage(image);
}
