// What the full-screen window and the display mode's window share beyond
// platform/x11.h: the frame handed to the server (in shared memory where it
// offers it), its scaling by XRender, and the `screen` bitmap whose release
// shows it. Included only inside platform/.
#pragma once

#include "platform/frame_fit.h"

#include <allegro.h>

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>

#include <vector>

// The frame as the client hands it over.
struct FrameImage {
    XImage* image = nullptr;
    XShmSegmentInfo segment{};
    bool shared = false;
    int completionType = 0;  // the event type of the server's ShmCompletion
    int putsInFlight = 0;    // puts or composites of the shared image the server may not yet have read
};

// Makes the frame's image, width x height in `visual` of `depth` (24, with
// 32-bit pixels: hasFrameLayout): in shared
// memory when the server offers it and `attach` (which attaches the segment
// and reports whether the server took it) succeeds, else in our own memory.
void createFrameImage(Display* display, Visual* visual, int depth, int width, int height,
                      bool (*attach)(XShmSegmentInfo* segment), FrameImage& frame);

// Puts the whole image on `target` at (x, y). The server reads a shared
// image later: draw in it again only after waitForFrameImage.
void putFrameImage(Display* display, Drawable target, GC gc, FrameImage& frame, int x, int y);

// Takes in the server's word that it has read a put of the shared image;
// returns whether `event` was that. Call for every event the owner takes in.
bool noteFrameCompletion(FrameImage& frame, const XEvent& event);

// Waits until the server has read every put of the image (and every composite
// from it, when it is the scaled frame's pixmap), so that it may be drawn in
// again: at once when its word on the puts has come (it comes long before the
// next frame), else one round trip. Returns at once on a lost connection.
void waitForFrameImage(Display* display, FrameImage& frame);

// Frees the image; `serverAlive` false frees our side only.
void destroyFrameImage(Display* display, FrameImage& frame, bool serverAlive);

// One place the frame is shown at: a picture of the pixmap whose transform and
// filter scale the frame into `rect`, set when the place is made or moves.
struct ScaledPlace {
    FrameRect rect;
    Picture source;
};

// The frame uploaded into a pixmap and composited, scaled, onto a target.
struct ScaledFrame {
    Pixmap pixmap = 0;
    bool sharedPixmap = false;  // the pixmap is the shared image itself: nothing to upload
    GC pixmapGc = nullptr;      // for the upload into a pixmap of the server's own
    XRenderPictFormat* frameFormat = nullptr;
    int width = 0, height = 0;  // the frame's
    Picture target = 0;
    std::vector<ScaledPlace> places;
};

// Whether the server's XRender (0.10 or later) can scale the frame.
bool renderCanScale(Display* display);

// Makes the pixmap of the frame's size (`depth`, on the screen of `target`):
// the shared image itself where the server can take it as one, else a pixmap
// of the server's own that each frame is uploaded into; and the target's
// picture; no place yet. Call after createFrameImage; the image must outlive
// the pixmap (freeScaledFrame first). The caller checks the server's errors
// around it and frees what it made when there are any.
void createScaledFrame(Display* display, Drawable target, XRenderPictFormat* frameFormat,
                       XRenderPictFormat* targetFormat, int depth, FrameImage& frame, ScaledFrame& scaled);

// Shows the frame at `places` from the next composite on: a picture for each,
// its transform and filter (scaleFilterFor) sent only where a place is new or
// has moved. Call after createScaledFrame, whenever the places may change.
void placeScaledFrame(Display* display, ScaledFrame& scaled, const std::vector<FrameRect>& places);

// Uploads the image into the pixmap (unless it is the image) and composites it
// onto the target at each place.
void showScaledFrame(Display* display, const ScaledFrame& scaled, FrameImage& frame);

// Frees whatever of the pixmap and pictures exists.
void freeScaledFrame(Display* display, ScaledFrame& scaled);

// Makes `screen` a 32-bit bitmap of the image's size whose rows are the
// image's own pixels (makeFrameScreen in platform/frame_screen.h), whose
// acquire_screen() calls `acquire` (which waits for the image:
// waitForFrameImage) and whose release_screen() calls `release`; cleared to
// black. The image must outlive it: destroyFrameScreen first.
void makeImageScreen(FrameImage& frame, void (*acquire)(BITMAP*), void (*release)(BITMAP*));
