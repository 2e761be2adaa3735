// The frame on an X11 window: pixel layout, image upload, XRender scaling, `screen`.
#include "platform/x11_frame.h"

#include "platform/x11.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// The vtable of `screen`: a memory bitmap's, whose release shows the frame.
GFX_VTABLE screenVtable;
GFX_VTABLE* memoryVtable = nullptr;

bool createSharedImage(Display* display, Visual* visual, int depth, int width, int height,
                       bool (*attach)(XShmSegmentInfo*), FrameImage& frame)
{
    if (!XShmQueryExtension(display))
        return false;
    XShmSegmentInfo& segment = frame.segment;
    frame.image = XShmCreateImage(display, visual, unsigned(depth), ZPixmap, nullptr, &segment, unsigned(width),
                                  unsigned(height));
    if (!frame.image)
        return false;
    segment.shmid = shmget(IPC_PRIVATE, size_t(frame.image->bytes_per_line) * size_t(height), IPC_CREAT | 0600);
    if (segment.shmid < 0) {
        XDestroyImage(frame.image);
        frame.image = nullptr;
        return false;
    }
    segment.shmaddr = frame.image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
    segment.readOnly = True;
    const bool attached = segment.shmaddr != reinterpret_cast<char*>(-1) && attach(&segment);
    // Marked for removal at once: the segment goes when both sides detach.
    shmctl(segment.shmid, IPC_RMID, nullptr);
    if (!attached) {
        if (segment.shmaddr != reinterpret_cast<char*>(-1))
            shmdt(segment.shmaddr);
        frame.image->data = nullptr;
        XDestroyImage(frame.image);
        frame.image = nullptr;
        return false;
    }
    frame.shared = true;
    return true;
}

}  // namespace

FrameRect placeFrame(const FrameRect& area, int frameWidth, int frameHeight, bool scaled)
{
    int w = frameWidth, h = frameHeight;
    if (scaled) {
        if (int64_t(area.w) * frameHeight <= int64_t(area.h) * frameWidth) {
            w = area.w;
            h = int(int64_t(area.w) * frameHeight / frameWidth);
        } else {
            h = area.h;
            w = int(int64_t(area.h) * frameWidth / frameHeight);
        }
        w = w < 1 ? 1 : w;
        h = h < 1 ? 1 : h;
    }
    return {area.x + (area.w - w) / 2, area.y + (area.h - h) / 2, w, h};
}

void createFrameImage(Display* display, Visual* visual, int depth, int width, int height,
                      bool (*attach)(XShmSegmentInfo*), FrameImage& frame)
{
    frame = FrameImage();
    if (createSharedImage(display, visual, depth, width, height, attach, frame))
        return;
    // XDestroyImage frees the pixels with the image.
    char* data = static_cast<char*>(std::calloc(size_t(width) * size_t(height), 4));
    frame.image = createImageOver(display, visual, data, width, height);
}

void fillFrameImage(FrameImage& frame, BITMAP* source)
{
    XImage* image = frame.image;
    for (int y = 0; y < image->height; y++)
        std::memcpy(image->data + size_t(y) * size_t(image->bytes_per_line), source->line[y],
                    size_t(image->width) * 4);
}

void putFrameImage(Display* display, Drawable target, GC gc, const FrameImage& frame, int x, int y)
{
    XImage* image = frame.image;
    if (frame.shared)
        XShmPutImage(display, target, gc, image, 0, 0, x, y, unsigned(image->width), unsigned(image->height), False);
    else
        XPutImage(display, target, gc, image, 0, 0, x, y, unsigned(image->width), unsigned(image->height));
}

void destroyFrameImage(Display* display, FrameImage& frame, bool serverAlive)
{
    if (!frame.image)
        return;
    if (frame.shared) {
        if (serverAlive)
            XShmDetach(display, &frame.segment);
        shmdt(frame.segment.shmaddr);
        frame.image->data = nullptr;
    }
    XDestroyImage(frame.image);
    frame = FrameImage();
}

bool renderCanScale(Display* display)
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    return XRenderQueryExtension(display, &eventBase, &errorBase) && XRenderQueryVersion(display, &major, &minor) &&
           (major > 0 || minor >= 10);
}

void createScaledFrame(Display* display, Drawable target, XRenderPictFormat* frameFormat,
                       XRenderPictFormat* targetFormat, int depth, int width, int height, ScaledFrame& scaled)
{
    scaled.pixmap = XCreatePixmap(display, target, unsigned(width), unsigned(height), unsigned(depth));
    scaled.pixmapGc = XCreateGC(display, scaled.pixmap, 0, nullptr);
    XRenderPictureAttributes attributes;
    attributes.repeat = RepeatPad;  // no dark seam where the filter reads past the edge
    scaled.frame = XRenderCreatePicture(display, scaled.pixmap, frameFormat, CPRepeat, &attributes);
    XRenderSetPictureFilter(display, scaled.frame, FilterBilinear, nullptr, 0);
    scaled.target = XRenderCreatePicture(display, target, targetFormat, 0, nullptr);
}

void compositeScaledFrame(Display* display, const ScaledFrame& scaled, int frameWidth, int frameHeight,
                          const FrameRect& place)
{
    XTransform t = {{{XDoubleToFixed(double(frameWidth) / place.w), 0, 0},
                     {0, XDoubleToFixed(double(frameHeight) / place.h), 0},
                     {0, 0, XDoubleToFixed(1.0)}}};
    XRenderSetPictureTransform(display, scaled.frame, &t);
    XRenderComposite(display, PictOpSrc, scaled.frame, 0, scaled.target, 0, 0, 0, 0, place.x, place.y,
                     unsigned(place.w), unsigned(place.h));
}

void showScaledFrame(Display* display, const ScaledFrame& scaled, const FrameImage& frame, const FrameRect& place)
{
    putFrameImage(display, scaled.pixmap, scaled.pixmapGc, frame, 0, 0);
    compositeScaledFrame(display, scaled, frame.image->width, frame.image->height, place);
}

void freeScaledFrame(Display* display, ScaledFrame& scaled)
{
    if (scaled.target)
        XRenderFreePicture(display, scaled.target);
    if (scaled.frame)
        XRenderFreePicture(display, scaled.frame);
    if (scaled.pixmapGc)
        XFreeGC(display, scaled.pixmapGc);
    if (scaled.pixmap)
        XFreePixmap(display, scaled.pixmap);
    scaled = ScaledFrame();
}

void makeFrameScreen(int width, int height, void (*release)(BITMAP*))
{
    screen = create_bitmap_ex(32, width, height);
    memoryVtable = screen->vtable;
    screenVtable = *memoryVtable;
    screenVtable.release = release;
    screen->vtable = &screenVtable;
    clear_bitmap(screen);
}

void destroyFrameScreen()
{
    if (!screen)
        return;
    screen->vtable = memoryVtable;
    destroy_bitmap(screen);
    screen = nullptr;
}
