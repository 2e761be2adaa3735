// The full-screen display on X11: window, server-side scaling, input and switch-out.
// Our own override-redirect window covers the whole screen (Allegro's X11
// drivers leave most of a modern desktop uncovered); the frame is scaled on the
// server and the input taken from the window's events.
#include "platform/platform.h"
#include "platform/x11.h"

#include "platform/focus.h"
#include "platform/x11_connection.h"
#include "platform/x11_frame.h"

#include <allegro.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/Xrender.h>
#include <X11/keysym.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

// The size of the frame the run hands over, set by openDisplay.
int frameWidth = 0;
int frameHeight = 0;

using Rect = FrameRect;

Display* display = nullptr;
Window window = 0;
Colormap colormap = 0;
Cursor blankCursor = 0;
GC gc = nullptr;
Visual* visual = nullptr;
int depth = 0;

// The frame as the client hands it over, in shared memory where the server
// offers it.
FrameImage frame;

// The scaled driver: the frame uploaded into a pixmap, composited with a
// scaling transform onto each monitor.
bool scaling = false;
ScaledFrame scaled;

// Where the frame goes on each monitor, in window coordinates.
std::vector<Rect> placements;

bool hadFocus = false;
bool holdingGrab = false;  // our keyboard grab succeeded
bool keyWaiting = false;
bool leftShift = false;
bool rightShift = false;
std::atomic<bool> switchedOut{false};
std::atomic<void (*)()> switchOutCallback{nullptr};

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<void (*)()>::is_always_lock_free,
              "the switch-out notice runs in signal handlers");

void switchOut()
{
    switchedOut.store(true);
    if (void (*callback)() = switchOutCallback.load())
        callback();
}

void onSignal(int)
{
    switchOut();
}

bool alive()
{
    return display && connectionAlive();
}

std::vector<Rect> monitors(Window root)
{
    std::vector<Rect> found;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (XRRQueryExtension(display, &eventBase, &errorBase) && XRRQueryVersion(display, &major, &minor) &&
        (major > 1 || (major == 1 && minor >= 5))) {
        int count = 0;
        if (XRRMonitorInfo* list = XRRGetMonitors(display, root, True, &count)) {
            for (int i = 0; i < count; i++)
                if (list[i].width > 0 && list[i].height > 0)
                    found.push_back({list[i].x, list[i].y, list[i].width, list[i].height});
            XRRFreeMonitors(list);
        }
    }
    if (found.empty()) {
        const int screenNumber = DefaultScreen(display);
        found.push_back({0, 0, DisplayWidth(display, screenNumber), DisplayHeight(display, screenNumber)});
    }
    return found;
}

bool attachSegment(XShmSegmentInfo* segment)
{
    return withoutXError(display, [segment] { XShmAttach(display, segment); });
}

// The first driver: the server scales with XRender, so this process pays only
// for the upload of the frame at its own size.
bool startScaling()
{
    XRenderPictFormat* format = renderCanScale(display) ? XRenderFindVisualFormat(display, visual) : nullptr;
    if (!format)
        return false;
    if (!withoutXError(display, [format] {
            createScaledFrame(display, window, format, format, depth, frameWidth, frameHeight, scaled);
        })) {
        freeScaledFrame(display, scaled);
        return false;
    }
    scaling = true;
    return true;
}

void showFrame()
{
    fillFrameImage(frame, screen);
    if (scaling) {
        putFrameImage(display, scaled.pixmap, scaled.pixmapGc, frame, 0, 0);
        for (const Rect& r : placements)
            compositeScaledFrame(display, scaled, frameWidth, frameHeight, r);
    } else {
        for (const Rect& r : placements)
            putFrameImage(display, window, gc, frame, r.x, r.y);
    }
    // The shared segment is ours again once the server has read it; waiting
    // here also keeps us from running ahead of a slow server.
    XSync(display, False);
}

void updateShiftFlag()
{
    if (leftShift || rightShift)
        key_shifts |= KB_SHIFT_FLAG;
    else
        key_shifts &= ~KB_SHIFT_FLAG;
}

int buttonBit(unsigned button)
{
    switch (button) {
    case Button1:
        return 1;  // left
    case Button2:
        return 4;  // middle
    case Button3:
        return 2;  // right
    default:
        return button < 31 ? 1 << (button - 1) : 1 << 30;
    }
}

KeySym keySymbol(const XEvent& event)
{
    XKeyEvent key = event.xkey;
    return XLookupKeysym(&key, 0);
}

// Follows a Shift key going down or up; returns whether `sym` was one.
bool takeShift(KeySym sym, bool down)
{
    if (sym != XK_Shift_L && sym != XK_Shift_R)
        return false;
    (sym == XK_Shift_L ? leftShift : rightShift) = down;
    updateShiftFlag();
    return true;
}

static_assert(NotifyNormal == int(FocusMode::normal) && NotifyGrab == int(FocusMode::grab) &&
                  NotifyUngrab == int(FocusMode::ungrab) && NotifyWhileGrabbed == int(FocusMode::whileGrabbed),
              "FocusMode follows the protocol's numbers");

FocusChange focusChange(const XFocusChangeEvent& event)
{
    return {event.type == FocusOut, FocusMode(event.mode),
            event.detail == NotifyInferior || event.detail == NotifyPointer};
}

// Takes one event in; returns whether it changed what the exit tests read.
bool takeEvent(const XEvent& event)
{
    switch (event.type) {
    case KeyPress: {
        const KeySym sym = keySymbol(event);
        if (takeShift(sym, true) || IsModifierKey(sym))
            return false;
        keyWaiting = true;
        return true;
    }
    case KeyRelease:
        takeShift(keySymbol(event), false);
        return false;
    case ButtonPress:
        mouse_b |= buttonBit(event.xbutton.button);
        return true;
    case ButtonRelease:
        mouse_b &= ~buttonBit(event.xbutton.button);
        return false;
    case MotionNotify: {
        const bool moved = event.xmotion.x_root != mouse_x || event.xmotion.y_root != mouse_y;
        mouse_x = event.xmotion.x_root;
        mouse_y = event.xmotion.y_root;
        return moved;
    }
    case FocusIn:
        if (event.xfocus.window == window)
            hadFocus = true;
        return false;
    case FocusOut:
        if (event.xfocus.window == window && losesTheScreen(focusChange(event.xfocus), hadFocus, holdingGrab))
            switchOut();
        return false;
    case UnmapNotify:
    case DestroyNotify:
        if (event.xany.window == window)
            switchOut();
        return false;
    default:
        return false;
    }
}

// Takes in the events that have arrived, stopping after one that the exit tests
// must see: a click or a wiggle that comes and goes within one batch still
// counts.
void takeEvents()
{
    while (alive() && XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (takeEvent(event))
            break;
    }
}

Bool isWindowEvent(Display*, XEvent* event, XPointer)
{
    switch (event->type) {
    case FocusIn:
    case FocusOut:
    case UnmapNotify:
    case DestroyNotify:
        return True;
    default:
        return False;
    }
}

// Takes in only what tells of a switch-out, leaving the input queued for the
// exit tests: a press taken in here could otherwise be undone by its release
// before they look.
void takeWindowEvents()
{
    XEvent event;
    while (alive() && XCheckIfEvent(display, &event, isWindowEvent, nullptr))
        takeEvent(event);
}

int keyPressedHook()
{
    takeEvents();
    return keyWaiting;
}

int readKeyHook()
{
    keyWaiting = false;
    return 0;
}

void releaseScreen(BITMAP*)
{
    if (!alive())
        return;
    showFrame();
    takeWindowEvents();
}

Cursor makeBlankCursor()
{
    const char empty[1] = {0};
    Pixmap blank = XCreateBitmapFromData(display, window, empty, 1, 1);
    XColor black = {};
    Cursor cursor = XCreatePixmapCursor(display, blank, blank, &black, &black, 0, 0);
    XFreePixmap(display, blank);
    return cursor;
}

// Another client may still hold a grab for a moment (the one that started us).
template <typename Grab>
bool grabWithPatience(Grab grab)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (grab() != GrabSuccess) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void createWindow()
{
    const int screenNumber = DefaultScreen(display);
    const Window root = RootWindow(display, screenNumber);
    colormap = XCreateColormap(display, root, visual, AllocNone);
    XSetWindowAttributes attributes = {};
    attributes.override_redirect = True;
    attributes.background_pixel = 0;  // black in every true-colour layout
    attributes.border_pixel = 0;
    attributes.colormap = colormap;
    attributes.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | FocusChangeMask | StructureNotifyMask;
    window = XCreateWindow(display, root, 0, 0, DisplayWidth(display, screenNumber),
                           DisplayHeight(display, screenNumber), 0, depth, InputOutput, visual,
                           CWOverrideRedirect | CWBackPixel | CWBorderPixel | CWColormap | CWEventMask, &attributes);
    XStoreName(display, window, "Marbleflow Screensaver");
    XClassHint hint = {const_cast<char*>("marbleflow"), const_cast<char*>("Marbleflow")};
    XSetClassHint(display, window, &hint);
    blankCursor = makeBlankCursor();
    XDefineCursor(display, window, blankCursor);
    gc = XCreateGC(display, window, 0, nullptr);
    XMapRaised(display, window);
    XSync(display, False);
}

void takeInput(Window root)
{
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    holdingGrab = grabWithPatience(
        [] { return XGrabKeyboard(display, window, True, GrabModeAsync, GrabModeAsync, CurrentTime); });
    grabWithPatience([] {
        return XGrabPointer(display, window, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                            GrabModeAsync, GrabModeAsync, 0, blankCursor, CurrentTime);
    });
    // Our own grab moves the focus away and back; only what happens from here
    // on counts as losing it.
    XSync(display, False);
    XEvent focusEvent;
    while (XCheckTypedWindowEvent(display, window, FocusOut, &focusEvent) ||
           XCheckTypedWindowEvent(display, window, FocusIn, &focusEvent)) {
    }
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    hadFocus = focus == window;

    Window rootReturn, child;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned mask = 0;
    XQueryPointer(display, root, &rootReturn, &child, &rootX, &rootY, &winX, &winY, &mask);
    mouse_x = rootX;
    mouse_y = rootY;
    // A button already held counts as down: no press event will come for it.
    mouse_b = 0;
    for (unsigned button = 1; button <= 5; button++)
        if (mask & (Button1Mask << (button - 1)))
            mouse_b |= buttonBit(button);
    leftShift = rightShift = false;
    key_shifts = (mask & ShiftMask) ? KB_SHIFT_FLAG : 0;
    keyWaiting = false;
}

}  // namespace

bool openDisplay(int width, int height, std::string& failure)
{
    frameWidth = width;
    frameHeight = height;
    switchedOut.store(false);
    hadFocus = false;
    holdingGrab = false;
    display = openXConnection("", switchOut, nullptr, failure);
    if (!display)
        return false;
    visual = chooseFrameVisual(display, failure);
    if (!visual) {
        XCloseDisplay(display);
        display = nullptr;
        return false;
    }
    depth = 24;
    setChannelShifts(visual);
    createWindow();
    createFrameImage(display, visual, depth, frameWidth, frameHeight, attachSegment, frame);
    const Window root = RootWindow(display, DefaultScreen(display));
    startScaling();
    for (const Rect& monitor : monitors(root))
        placements.push_back(placeFrame(monitor, frameWidth, frameHeight, scaling));
    takeInput(root);
    install_keyboard_hooks(keyPressedHook, readKeyHook);
    makeFrameScreen(frameWidth, frameHeight, releaseScreen);
    takeEvents();
    return true;
}

void setSwitchOutCallback(void (*callback)())
{
    switchOutCallback.store(callback);
    catchEndingSignals(onSignal);
    if (switchedOut.load() && callback)
        callback();
}

void closeDisplay()
{
    destroyFrameScreen();
    if (!display)
        return;
    if (!connectionAlive()) {
        // Nothing more can be said to a server that has gone: free our side only.
        destroyFrameImage(display, frame, false);
        display = nullptr;
    } else {
        XUngrabPointer(display, CurrentTime);
        XUngrabKeyboard(display, CurrentTime);
        freeScaledFrame(display, scaled);
        destroyFrameImage(display, frame, true);
        XFreeGC(display, gc);
        XDestroyWindow(display, window);
        XFreeCursor(display, blankCursor);
        XFreeColormap(display, colormap);
        XCloseDisplay(display);
        display = nullptr;
    }
    scaling = false;
    scaled = ScaledFrame();
    placements.clear();
    window = 0;
    holdingGrab = false;
    keyWaiting = false;
    mouse_b = 0;
}
