// The frame on an X11 window: pixel layout, image upload, XRender scaling, `screen`.
#include "platform/x11_frame.h"

#include "platform/frame_screen.h"
#include "platform/x11.h"
#include "platform/x11_connection.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Whether the server can take a shared segment as a pixmap of its own.
bool serverSharesPixmaps(Display* display)
{
    int major = 0, minor = 0;
    Bool pixmaps = False;
    return XShmQueryVersion(display, &major, &minor, &pixmaps) && pixmaps && XShmPixmapFormat(display) == ZPixmap;
}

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
    // Writable only where the server may show it as a pixmap, which it
    // refuses on a read-only segment.
    segment.readOnly = serverSharesPixmaps(display) ? False : True;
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
    frame.completionType = XShmGetEventBase(display) + ShmCompletion;
    return true;
}

// The shared image as a pixmap of the server's, which spares it the copy of
// every frame into one; 0 where the server cannot or will not.
Pixmap shareAsPixmap(Display* display, Drawable target, int depth, FrameImage& frame)
{
    XImage* image = frame.image;
    if (!frame.shared || frame.segment.readOnly || image->bits_per_pixel != 32 ||
        image->bytes_per_line != image->width * 4)
        return 0;
    Pixmap pixmap = 0;
    if (withoutXError(display, [&] {
            pixmap = XShmCreatePixmap(display, target, image->data, &frame.segment, unsigned(image->width),
                                      unsigned(image->height), unsigned(depth));
        }))
        return pixmap;
    clearXError();  // a refusal here only means the upload goes on as before
    return 0;
}

// The filter for a place: scaleFilterFor's, unless the benchmark names one in
// MARBLEFLOW_SCALE_FILTER ("nearest" or "bilinear") to compare the two.
const char* filterFor(int frameWidth, int frameHeight, const FrameRect& place)
{
    const char* forced = std::getenv("MARBLEFLOW_SCALE_FILTER");
    if (forced && std::strcmp(forced, "nearest") == 0)
        return FilterNearest;
    if (forced && std::strcmp(forced, "bilinear") == 0)
        return FilterBilinear;
    const ScaleFilter filter = scaleFilterFor(frameWidth, frameHeight, place.w, place.h);
    return filter == ScaleFilter::nearest ? FilterNearest : FilterBilinear;
}

}  // namespace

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

void putFrameImage(Display* display, Drawable target, GC gc, FrameImage& frame, int x, int y)
{
    XImage* image = frame.image;
    if (frame.shared) {
        XShmPutImage(display, target, gc, image, 0, 0, x, y, unsigned(image->width), unsigned(image->height), True);
        frame.putsInFlight++;
    } else {
        XPutImage(display, target, gc, image, 0, 0, x, y, unsigned(image->width), unsigned(image->height));
    }
}

bool noteFrameCompletion(FrameImage& frame, const XEvent& event)
{
    if (!frame.shared || event.type != frame.completionType)
        return false;
    if (frame.putsInFlight > 0)
        frame.putsInFlight--;
    return true;
}

void waitForFrameImage(Display* display, FrameImage& frame)
{
    bool synced = false;
    while (frame.putsInFlight > 0 && connectionAlive()) {
        XEvent event;
        if (XCheckTypedEvent(display, frame.completionType, &event)) {
            noteFrameCompletion(frame, event);
        } else if (!synced) {
            // Every word the server sent before its answer is queued after it.
            XSync(display, False);
            synced = true;
        } else {
            break;
        }
    }
    // Read or not, nothing more will come for those puts.
    frame.putsInFlight = 0;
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
                       XRenderPictFormat* targetFormat, int depth, FrameImage& frame, ScaledFrame& scaled)
{
    const int width = frame.image->width, height = frame.image->height;
    scaled.pixmap = shareAsPixmap(display, target, depth, frame);
    scaled.sharedPixmap = scaled.pixmap != 0;
    if (!scaled.sharedPixmap) {
        scaled.pixmap = XCreatePixmap(display, target, unsigned(width), unsigned(height), unsigned(depth));
        scaled.pixmapGc = XCreateGC(display, scaled.pixmap, 0, nullptr);
    }
    scaled.frameFormat = frameFormat;
    scaled.width = width;
    scaled.height = height;
    scaled.target = XRenderCreatePicture(display, target, targetFormat, 0, nullptr);
}

void placeScaledFrame(Display* display, ScaledFrame& scaled, const std::vector<FrameRect>& places)
{
    while (scaled.places.size() > places.size()) {
        XRenderFreePicture(display, scaled.places.back().source);
        scaled.places.pop_back();
    }
    for (size_t i = 0; i < places.size(); i++) {
        const FrameRect& rect = places[i];
        if (i == scaled.places.size()) {
            XRenderPictureAttributes attributes;
            attributes.repeat = RepeatPad;  // no dark seam where the filter reads past the edge
            const Picture source =
                XRenderCreatePicture(display, scaled.pixmap, scaled.frameFormat, CPRepeat, &attributes);
            scaled.places.push_back({{0, 0, 0, 0}, source});
        }
        ScaledPlace& place = scaled.places[i];
        if (place.rect.w == rect.w && place.rect.h == rect.h) {
            place.rect = rect;  // moved only: the composite says where
            continue;
        }
        place.rect = rect;
        XTransform t = {{{XDoubleToFixed(double(scaled.width) / rect.w), 0, 0},
                         {0, XDoubleToFixed(double(scaled.height) / rect.h), 0},
                         {0, 0, XDoubleToFixed(1.0)}}};
        XRenderSetPictureTransform(display, place.source, &t);
        XRenderSetPictureFilter(display, place.source, filterFor(scaled.width, scaled.height, rect), nullptr, 0);
    }
}

void showScaledFrame(Display* display, const ScaledFrame& scaled, FrameImage& frame)
{
    if (scaled.sharedPixmap)
        frame.putsInFlight++;  // the composites below read the segment itself
    else
        putFrameImage(display, scaled.pixmap, scaled.pixmapGc, frame, 0, 0);
    for (const ScaledPlace& place : scaled.places) {
        const FrameRect& r = place.rect;
        XRenderComposite(display, PictOpSrc, place.source, 0, scaled.target, 0, 0, 0, 0, r.x, r.y, unsigned(r.w),
                         unsigned(r.h));
    }
}

void freeScaledFrame(Display* display, ScaledFrame& scaled)
{
    if (scaled.target)
        XRenderFreePicture(display, scaled.target);
    for (const ScaledPlace& place : scaled.places)
        XRenderFreePicture(display, place.source);
    if (scaled.pixmapGc)
        XFreeGC(display, scaled.pixmapGc);
    if (scaled.pixmap)
        XFreePixmap(display, scaled.pixmap);
    scaled = ScaledFrame();
}

void makeImageScreen(FrameImage& frame, void (*acquire)(BITMAP*), void (*release)(BITMAP*))
{
    XImage* image = frame.image;
    makeFrameScreen(reinterpret_cast<unsigned char*>(image->data), size_t(image->bytes_per_line), image->width,
                    image->height, acquire, release);
}
