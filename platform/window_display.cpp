// The display mode's window on X11: the frame put on a window we are given (or
// on one of our own), scaled to its size, beside any number of other runs.
// The window belongs to whoever made it: we draw, follow its size and notice
// its end, and take nothing else from it (no input, no grab, no cursor).
#include "platform/window_display.h"

#include "platform/frame_fit.h"
#include "platform/frame_screen.h"
#include "platform/signals.h"
#include "platform/visibility.h"
#include "platform/x11.h"
#include "platform/x11_connection.h"
#include "platform/x11_frame.h"

#include <allegro.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <cstdio>
#include <vector>

namespace {

int frameWidth = 0;
int frameHeight = 0;

Display* display = nullptr;
Window window = 0;
bool ownWindow = false;
Atom deleteWindowAtom = 0;
Colormap ownColormap = 0;
int windowWidth = 0;
int windowHeight = 0;
GC windowGc = nullptr;
unsigned long whitePixel = 0;

// The frame's own pixel layout: the window's visual when it is a 32-bit
// true-colour one, else a 24-bit one of the same screen that XRender converts from.
Visual* frameVisual = nullptr;
constexpr int frameDepth = 24;
bool frameIsWindowVisual = false;

FrameImage frame;

// The frame uploaded into a pixmap and scaled onto the window by the server.
bool scaling = false;
ScaledFrame scaled;

std::vector<std::string> captionLines;

RunEnd runEnd;

void endRun()
{
    runEnd.note();
}

void onSignal(int)
{
    endRun();
}

// A window destroyed under us makes the requests of a frame in flight fail:
// that is the end of the run, never a message.
void onXError(const XErrorEvent& error)
{
    if (error.resourceid == window &&
        (error.error_code == BadWindow || error.error_code == BadDrawable || error.error_code == BadMatch))
        endRun();
}

bool alive()
{
    return display && connectionAlive();
}

bool runEnded()
{
    return runEnd.ended();
}

bool isFrameLayout(const Visual* visual, int depth)
{
    return depth == frameDepth && hasFrameLayout(display, visual, depth);
}

// The window's own visual when the frame can be written in it, else a 24-bit
// true-colour visual of its screen.
bool chooseVisualFor(int screenNumber, Visual* windowVisual, int windowDepth, std::string& failure)
{
    if (isFrameLayout(windowVisual, windowDepth)) {
        frameVisual = windowVisual;
        frameIsWindowVisual = true;
        return true;
    }
    XVisualInfo info;
    if (!XMatchVisualInfo(display, screenNumber, frameDepth, TrueColor, &info) ||
        !isFrameLayout(info.visual, frameDepth)) {
        failure = "the X display has no 24-bit true-colour visual with 32-bit pixels";
        return false;
    }
    frameVisual = info.visual;
    frameIsWindowVisual = false;
    return true;
}

bool attachSegment(XShmSegmentInfo* segment)
{
    return withoutXError(display, [segment] { XShmAttach(display, segment); });
}

// The server scales the frame into the window with XRender, converting to the
// window's own format on the way.
bool startScaling(Visual* windowVisual)
{
    XRenderPictFormat* frameFormat = renderCanScale(display) ? XRenderFindVisualFormat(display, frameVisual) : nullptr;
    XRenderPictFormat* windowFormat = frameFormat ? XRenderFindVisualFormat(display, windowVisual) : nullptr;
    if (!windowFormat)
        return false;
    if (!withoutXError(display, [frameFormat, windowFormat] {
            createScaledFrame(display, window, frameFormat, windowFormat, frameDepth, frame, scaled);
        })) {
        freeScaledFrame(display, scaled);
        return false;
    }
    scaling = true;
    return true;
}

// The black bars: what of the window the frame leaves.
void paintBars(const FrameRect& r)
{
    const FrameRect bars[4] = {{0, 0, windowWidth, r.y},
                          {0, r.y + r.h, windowWidth, windowHeight - r.y - r.h},
                          {0, r.y, r.x, r.h},
                          {r.x + r.w, r.y, windowWidth - r.x - r.w, r.h}};
    for (const FrameRect& bar : bars) {
        if (bar.w <= 0 || bar.h <= 0)
            continue;
        if (scaling) {
            const XRenderColor black = {0, 0, 0, 0xffff};
            XRenderFillRectangle(display, PictOpSrc, scaled.target, &black, bar.x, bar.y, unsigned(bar.w),
                                 unsigned(bar.h));
        } else {
            XSetForeground(display, windowGc, 0);
            XFillRectangle(display, window, windowGc, bar.x, bar.y, unsigned(bar.w), unsigned(bar.h));
        }
    }
}

void paintCaption()
{
    if (captionLines.empty())
        return;
    XFontStruct* font = XQueryFont(display, XGContextFromGC(windowGc));
    const int ascent = font ? font->ascent : 11;
    const int lineHeight = font ? font->ascent + font->descent : 13;
    if (font)
        XFreeFontInfo(nullptr, font, 1);
    XSetForeground(display, windowGc, whitePixel);
    XSetBackground(display, windowGc, 0);
    int y = windowHeight - 4 - lineHeight * int(captionLines.size() - 1) - (lineHeight - ascent);
    for (const std::string& line : captionLines) {
        XDrawImageString(display, window, windowGc, 4, y, line.c_str(), int(line.size()));
        y += lineHeight;
    }
}

void takeEvent(const XEvent& event)
{
    if (noteFrameCompletion(frame, event))
        return;
    noteVisibility(event);
    switch (event.type) {
    case ConfigureNotify:
        if (event.xconfigure.window == window) {
            windowWidth = event.xconfigure.width;
            windowHeight = event.xconfigure.height;
        }
        break;
    case DestroyNotify:
        if (event.xdestroywindow.window == window)
            endRun();
        break;
    case ClientMessage:
        if (ownWindow && event.xclient.window == window && Atom(event.xclient.data.l[0]) == deleteWindowAtom)
            endRun();
        break;
    default:
        break;
    }
}

void takeEvents()
{
    while (alive() && XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        takeEvent(event);
    }
}

// The visibility watch's view: every event taken in, none left for the run.
bool takeWatchedEvents()
{
    takeEvents();
    return false;
}

void showFrame()
{
    // At its own size, centred, when the server cannot scale.
    const FrameRect r = placeFrame({0, 0, windowWidth, windowHeight}, frameWidth, frameHeight, scaling);
    if (scaling) {
        placeScaledFrame(display, scaled, {r});
        showScaledFrame(display, scaled, frame);
    } else {
        putFrameImage(display, window, windowGc, frame, r.x, r.y);
    }
    paintBars(r);
    paintCaption();
    // No waiting here: the next acquire waits until the server has read the shared segment.
    XFlush(display);
}

void acquireScreen(BITMAP*)
{
    if (alive())
        waitForFrameImage(display, frame);
}

void releaseScreen(BITMAP*)
{
    if (!alive() || runEnd.ended())
        return;
    takeEvents();
    if (!runEnd.ended())
        showFrame();
}

Window createOwnWindow(int screenNumber, std::string& failure)
{
    frameVisual = chooseFrameVisual(display, failure);
    if (!frameVisual)
        return 0;
    frameIsWindowVisual = true;
    const Window root = RootWindow(display, screenNumber);
    ownColormap = XCreateColormap(display, root, frameVisual, AllocNone);
    XSetWindowAttributes attributes = {};
    attributes.background_pixel = 0;
    attributes.border_pixel = 0;
    attributes.colormap = ownColormap;
    const Window made = XCreateWindow(display, root, 0, 0, unsigned(frameWidth), unsigned(frameHeight), 0,
                                      frameDepth, InputOutput, frameVisual,
                                      CWBackPixel | CWBorderPixel | CWColormap, &attributes);
    XStoreName(display, made, "Marbleflow");
    XClassHint hint = {const_cast<char*>("marbleflow"), const_cast<char*>("Marbleflow")};
    XSetClassHint(display, made, &hint);
    deleteWindowAtom = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, made, &deleteWindowAtom, 1);
    return made;
}

bool failOpen(std::string& failure, const std::string& reason)
{
    failure = reason;
    closeX11WindowDisplay();
    return false;
}

std::string windowName(uint32_t id)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%x", unsigned(id));
    return text;
}

}  // namespace

bool openX11WindowDisplay(const WindowTarget& target, int width, int height, void (*onEnd)(), std::string& failure)
{
    frameWidth = width;
    frameHeight = height;
    runEnd.reset(onEnd);
    // Signals first: the daemon may end us at any moment from here on.
    catchEndingSignals(onSignal);
    display = openXConnection(target.displayName, endRun, onXError, failure);
    if (!display)
        return false;

    const int defaultScreen = DefaultScreen(display);
    switch (target.kind) {
    case WindowTarget::rootWindow:
    case WindowTarget::background:
        window = RootWindow(display, defaultScreen);
        break;
    case WindowTarget::givenWindow:
        window = target.window;
        break;
    case WindowTarget::ownWindow:
        ownWindow = true;
        window = createOwnWindow(defaultScreen, failure);
        if (!window)
            return failOpen(failure, failure);
        break;
    }

    XWindowAttributes attributes;
    bool described = false;
    const auto describe = [&] { described = XGetWindowAttributes(display, window, &attributes) != 0; };
    if (window == 0 || !withoutXError(display, describe) || !described)
        return failOpen(failure, "there is no window " + windowName(uint32_t(window)) + " on the X display");
    if (attributes.c_class == InputOnly)
        return failOpen(failure, "window " + windowName(uint32_t(window)) + " cannot be drawn on (input only)");
    windowWidth = attributes.width;
    windowHeight = attributes.height;
    const int screenNumber = XScreenNumberOfScreen(attributes.screen);
    if (!ownWindow && !chooseVisualFor(screenNumber, attributes.visual, attributes.depth, failure))
        return failOpen(failure, failure);

    // Our own mask on someone else's window: theirs stays as it is.
    const long events = StructureNotifyMask | VisibilityChangeMask;
    if (!withoutXError(display, [events] { XSelectInput(display, window, events); }))
        return failOpen(failure, "window " + windowName(uint32_t(window)) + " went away");
    setChannelShifts(frameVisual);
    windowGc = XCreateGC(display, window, 0, nullptr);
    whitePixel = frameIsWindowVisual ? frameVisual->red_mask | frameVisual->green_mask | frameVisual->blue_mask
                                     : WhitePixel(display, screenNumber);
    createFrameImage(display, frameVisual, frameDepth, frameWidth, frameHeight, attachSegment, frame);
    if (!frame.image || !frame.image->data)
        return failOpen(failure, "out of memory for the frame");
    if (!startScaling(attributes.visual) && !frameIsWindowVisual)
        return failOpen(failure, "the window's visual needs XRender, which the X display lacks");
    if (ownWindow) {
        XMapWindow(display, window);
        XSync(display, False);
    }
    watchVisibility(display, window, ownWindow || attributes.map_state == IsViewable);
    makeImageScreen(frame, acquireScreen, releaseScreen);
    return true;
}

void setX11WindowCaption(const std::vector<std::string>& lines)
{
    captionLines = lines;
}

void closeX11WindowDisplay()
{
    stopWatchingVisibility();
    destroyFrameScreen();
    if (display) {
        if (alive()) {
            // The window may have gone already: whatever fails here is ours to ignore.
            freeScaledFrame(display, scaled);
            destroyFrameImage(display, frame, true);
            if (windowGc)
                XFreeGC(display, windowGc);
            if (ownWindow && window)
                XDestroyWindow(display, window);
            if (ownColormap)
                XFreeColormap(display, ownColormap);
            XSync(display, False);
            XCloseDisplay(display);
        } else {
            // The server has gone and Xlib drops every request now: freeing and
            // closing release only our side (the GCs, the connection's memory).
            destroyFrameImage(display, frame, false);
            freeScaledFrame(display, scaled);
            if (windowGc)
                XFreeGC(display, windowGc);
            XCloseDisplay(display);
        }
    }
    display = nullptr;
    window = 0;
    ownWindow = false;
    ownColormap = 0;
    windowGc = nullptr;
    scaling = false;
    scaled = ScaledFrame();
    frameVisual = nullptr;
    captionLines.clear();
}

bool x11WindowSeen()
{
    return seenNow(takeWatchedEvents);
}

void waitUntilX11WindowSeen()
{
    sleepUntilSeen(takeWatchedEvents, runEnded);
}
