// What the full-screen window and the display mode's window share beyond
// platform/x11.h: the frame handed to the server (in shared memory where it
// offers it), its scaling by XRender, and the `screen` bitmap whose release
// shows it. Included only inside platform/.
#pragma once

#include <allegro.h>

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>

// A rectangle in window coordinates.
struct FrameRect {
    int x, y, w, h;
};

// Where a frameWidth x frameHeight frame goes in `area`: scaled to fill it with
// its shape kept (never below one pixel), or at its own size; centred.
FrameRect placeFrame(const FrameRect& area, int frameWidth, int frameHeight, bool scaled);

// The frame as the client hands it over.
struct FrameImage {
    XImage* image = nullptr;
    XShmSegmentInfo segment{};
    bool shared = false;
};

// Makes the frame's image, width x height in `visual` of `depth` (24, with
// 32-bit pixels: hasFrameLayout): in shared
// memory when the server offers it and `attach` (which attaches the segment
// and reports whether the server took it) succeeds, else in our own memory.
void createFrameImage(Display* display, Visual* visual, int depth, int width, int height,
                      bool (*attach)(XShmSegmentInfo* segment), FrameImage& frame);

// Copies the rows of the 32-bit bitmap `source` (the image's size) into the image.
void fillFrameImage(FrameImage& frame, BITMAP* source);

// Puts the whole image on `target` at (x, y).
void putFrameImage(Display* display, Drawable target, GC gc, const FrameImage& frame, int x, int y);

// Frees the image; `serverAlive` false frees our side only.
void destroyFrameImage(Display* display, FrameImage& frame, bool serverAlive);

// The frame uploaded into a pixmap and composited, scaled, onto a target.
struct ScaledFrame {
    Pixmap pixmap = 0;
    GC pixmapGc = nullptr;
    Picture frame = 0;
    Picture target = 0;
};

// Whether the server's XRender (0.10 or later) can scale the frame.
bool renderCanScale(Display* display);

// Makes the pixmap (width x height, `depth`, on the screen of `target`) and the
// two pictures, the frame's filtered bilinearly. The caller checks the server's
// errors around it and frees what it made when there are any.
void createScaledFrame(Display* display, Drawable target, XRenderPictFormat* frameFormat,
                       XRenderPictFormat* targetFormat, int depth, int width, int height, ScaledFrame& scaled);

// Uploads the image into the pixmap and composites it onto the target at `place`.
void showScaledFrame(Display* display, const ScaledFrame& scaled, const FrameImage& frame, const FrameRect& place);

// Composites the pixmap as it stands onto the target at `place`.
void compositeScaledFrame(Display* display, const ScaledFrame& scaled, int frameWidth, int frameHeight,
                          const FrameRect& place);

// Frees whatever of the pixmap and pictures exists.
void freeScaledFrame(Display* display, ScaledFrame& scaled);

// Makes `screen` a width x height, 32-bit memory bitmap whose release_screen()
// calls `release`, cleared to black.
void makeFrameScreen(int width, int height, void (*release)(BITMAP*));

// Destroys `screen` (made by makeFrameScreen) and sets it to null.
void destroyFrameScreen();
