// The preview pane on X11: a child window of another client's window, painted
// from a frame kept in a server pixmap, following its parent's size and ending
// with it.
#include "platform/platform.h"

#include "platform/backend.h"
#include "platform/x11.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <atomic>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

Display* display = nullptr;
Window parentWindow = 0;
Window pane = 0;
Colormap colormap = 0;
Visual* visual = nullptr;
GC gc = nullptr;
Pixmap frame = 0;
int frameWidth = 0;
int frameHeight = 0;
// The pane's size as last reported.
int paneWidth = 0;
int paneHeight = 0;
bool paneGone = false;
// The frame has changed, or the pane was uncovered, since it was last shown.
bool needsShowing = false;
Clock::time_point due;

std::atomic<bool> connectionLost{false};

// Errors about windows that have gone meanwhile are expected: the parent
// belongs to another client, which may destroy it at any moment.
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

void onIOErrorExit(Display*, void*)
{
    connectionLost.store(true);
}

bool alive()
{
    return display && !connectionLost.load();
}

// The parent's size, or false when `window` is no window (an X error, trapped).
bool windowSize(Window window, int& width, int& height)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return false;
    width = attributes.width;
    height = attributes.height;
    return true;
}

// Takes in one event; returns whether the pane is over.
bool takeEvent(const XEvent& event, bool& resized)
{
    switch (event.type) {
    case ConfigureNotify:
        if (event.xconfigure.window == parentWindow &&
            (event.xconfigure.width != paneWidth || event.xconfigure.height != paneHeight)) {
            paneWidth = event.xconfigure.width;
            paneHeight = event.xconfigure.height;
            XResizeWindow(display, pane, unsigned(paneWidth), unsigned(paneHeight));
            resized = true;
        }
        return false;
    case Expose:
        needsShowing = true;
        return false;
    case DestroyNotify:
        if (event.xdestroywindow.window == pane)
            paneGone = true;
        return event.xdestroywindow.window == parentWindow || event.xdestroywindow.window == pane;
    default:
        return false;
    }
}

void freeFrame()
{
    if (frame)
        XFreePixmap(display, frame);
    frame = 0;
    frameWidth = frameHeight = 0;
}

}  // namespace

bool openPreview(uint32_t parent, int& width, int& height, std::string& failure)
{
    connectionLost.store(false);
    paneGone = false;
    needsShowing = false;
    if (backendWish() == BackendWish::wayland) {
        failure = "MARBLEFLOW_BACKEND=wayland: the preview pane lives in an X window and needs X11";
        return false;
    }
    display = openXDisplay(failure);
    if (!display)
        return false;
    XSetErrorHandler(ignoreXError);
    XSetIOErrorExitHandler(display, onIOErrorExit, nullptr);
    visual = chooseFrameVisual(display, failure);
    parentWindow = parent;
    // Listen first, then ask: a change in between is not missed.
    XSelectInput(display, parentWindow, StructureNotifyMask);
    if (visual && !windowSize(parentWindow, paneWidth, paneHeight))
        failure = "there is no window " + std::to_string(parent) + " to show the preview in";
    if (!visual || !failure.empty()) {
        closePreview();
        return false;
    }
    setChannelShifts(visual);

    const int screenNumber = DefaultScreen(display);
    colormap = XCreateColormap(display, RootWindow(display, screenNumber), visual, AllocNone);
    XSetWindowAttributes attributes = {};
    attributes.background_pixel = 0;  // black in every true-colour layout
    attributes.border_pixel = 0;
    attributes.colormap = colormap;
    attributes.event_mask = StructureNotifyMask | ExposureMask;
    pane = XCreateWindow(display, parentWindow, 0, 0, unsigned(paneWidth), unsigned(paneHeight), 0, 24, InputOutput,
                         visual, CWBackPixel | CWBorderPixel | CWColormap | CWEventMask, &attributes);
    XMapWindow(display, pane);
    gc = XCreateGC(display, pane, 0, nullptr);
    // The parent may have gone while the pane was made.
    XSync(display, False);
    int checkWidth = 0, checkHeight = 0;
    if (!alive() || !windowSize(pane, checkWidth, checkHeight)) {
        failure = "the window " + std::to_string(parent) + " went away before the preview could start";
        closePreview();
        return false;
    }
    width = paneWidth;
    height = paneHeight;
    due = Clock::now();
    return true;
}

void setPreviewFrame(const uint32_t* pixels, int width, int height)
{
    if (!alive() || width <= 0 || height <= 0)
        return;
    if (width != frameWidth || height != frameHeight) {
        freeFrame();
        frame = XCreatePixmap(display, pane, unsigned(width), unsigned(height), 24);
        frameWidth = width;
        frameHeight = height;
    }
    // Xlib only reads the pixels.
    XImage* image = createImageOver(display, visual, reinterpret_cast<char*>(const_cast<uint32_t*>(pixels)), width,
                                    height);
    if (!image)
        return;
    XPutImage(display, frame, gc, image, 0, 0, 0, 0, unsigned(width), unsigned(height));
    destroyImageOver(image);
    needsShowing = true;
}

void showPreviewFrame()
{
    // The server keeps what was shown: the same pixels again would cost it a
    // copy of the whole pane 66 times a second for nothing.
    if (!alive() || paneGone || !frame || !needsShowing)
        return;
    XCopyArea(display, frame, pane, gc, 0, 0, unsigned(frameWidth), unsigned(frameHeight), 0, 0);
    XFlush(display);
    needsShowing = false;
}

PreviewEvent waitForPreview(int periodMs, int& width, int& height)
{
    const auto period = std::chrono::milliseconds(periodMs);
    for (;;) {
        bool resized = false;
        while (alive() && XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (takeEvent(event, resized))
                return PreviewEvent::Closed;
        }
        if (!alive())
            return PreviewEvent::Closed;
        if (resized) {
            width = paneWidth;
            height = paneHeight;
            return PreviewEvent::Resized;
        }
        const Clock::time_point now = Clock::now();
        if (now >= due) {
            due += period;
            // After a stall (a suspend, a stopped process) start afresh instead of catching up.
            if (now - due > std::chrono::seconds(1))
                due = now + period;
            return PreviewEvent::Repaint;
        }
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count() + 1;
        pollfd connection = {ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, int(wait));
    }
}

void closePreview()
{
    if (!display)
        return;
    if (!connectionLost.load()) {
        freeFrame();
        if (gc)
            XFreeGC(display, gc);
        if (pane && !paneGone)
            XDestroyWindow(display, pane);
        if (colormap)
            XFreeColormap(display, colormap);
        XCloseDisplay(display);
    }
    display = nullptr;
    gc = nullptr;
    pane = 0;
    colormap = 0;
    frame = 0;
    frameWidth = frameHeight = 0;
    parentWindow = 0;
    visual = nullptr;
}
