// The full-screen display on X11: window, server-side scaling, input and switch-out.
// Our own override-redirect window covers the whole screen (Allegro's X11
// drivers leave most of a modern desktop uncovered) and follows it as RandR
// changes the screen and its monitors; the frame is scaled on the server and
// the input taken from the window's events.
#include "platform/display.h"

#include "platform/focus.h"
#include "platform/frame_fit.h"
#include "platform/frame_screen.h"
#include "platform/signals.h"
#include "platform/visibility.h"
#include "platform/x11.h"
#include "platform/x11_connection.h"
#include "platform/x11_frame.h"

#include <allegro.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/Xrender.h>
#include <X11/keysym.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// The size of the frame the run hands over, set by openDisplay.
int frameWidth = 0;
int frameHeight = 0;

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
std::vector<FrameRect> placements;

// RandR's first event number (-1 without RandR), and whether the screen or
// its monitors changed since the frame was last placed.
int randrEventBase = -1;
bool layoutChanged = false;

bool hadFocus = false;
bool holdingGrab = false;  // our keyboard grab is in force
Window grabbedOn = 0;      // the window of our grabs: ours, or the root while ours is unmapped
bool keyWaiting = false;
bool leftShift = false;
bool rightShift = false;
RunEnd switchedOut;

void switchOut()
{
    switchedOut.note();
}

void onSignal(int)
{
    switchOut();
}

bool alive()
{
    return display && connectionAlive();
}

// The monitors RandR lists (none without RandR 1.5).
std::vector<FrameRect> monitors(Window root)
{
    std::vector<FrameRect> found;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (XRRQueryExtension(display, &eventBase, &errorBase) && XRRQueryVersion(display, &major, &minor) &&
        (major > 1 || (major == 1 && minor >= 5))) {
        int count = 0;
        if (XRRMonitorInfo* list = XRRGetMonitors(display, root, True, &count)) {
            for (int i = 0; i < count; i++)
                found.push_back({list[i].x, list[i].y, list[i].width, list[i].height});
            XRRFreeMonitors(list);
        }
    }
    return found;
}

// Sizes the window to the screen and places the frame on every monitor.
void layOut()
{
    const int screenNumber = DefaultScreen(display);
    const Window root = RootWindow(display, screenNumber);
    XMoveResizeWindow(display, window, 0, 0, unsigned(DisplayWidth(display, screenNumber)),
                      unsigned(DisplayHeight(display, screenNumber)));
    const FrameRect screenArea = {0, 0, DisplayWidth(display, screenNumber), DisplayHeight(display, screenNumber)};
    placements = placeOnMonitors(monitors(root), screenArea, frameWidth, frameHeight, scaling);
    if (scaling)
        placeScaledFrame(display, scaled, placements);
}

bool isLayoutEvent(const XEvent& event)
{
    return randrEventBase >= 0 &&
           (event.type == randrEventBase + RRScreenChangeNotify || event.type == randrEventBase + RRNotify);
}

// After the screen or its monitors changed: the frame on the new layout, the
// old one's pictures cleared to black until the next frame.
void followLayout()
{
    if (!layoutChanged || !alive())
        return;
    layoutChanged = false;
    layOut();
    XClearWindow(display, window);
    XFlush(display);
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
            createScaledFrame(display, window, format, format, depth, frame, scaled);
        })) {
        freeScaledFrame(display, scaled);
        return false;
    }
    scaling = true;
    return true;
}

void showFrame()
{
    if (scaling) {
        showScaledFrame(display, scaled, frame);
    } else {
        for (const FrameRect& r : placements)
            putFrameImage(display, window, gc, frame, r.x, r.y);
    }
    // No waiting here: the next acquire waits until the server has read the
    // shared segment, which also keeps us from running ahead of a slow server.
    XFlush(display);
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

// Grabs the keyboard and the pointer for `grabWindow`: our window, given the
// focus, or the root while our window is unmapped (a grab cannot stay on a
// window nobody sees, and input must still end the run). Reports the
// keyboard's grab in holdingGrab.
void grabInput(Window grabWindow)
{
    grabbedOn = grabWindow;
    if (grabWindow == window)
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
    holdingGrab = grabWithPatience([grabWindow] {
        return XGrabKeyboard(display, grabWindow, True, GrabModeAsync, GrabModeAsync, CurrentTime);
    });
    grabWithPatience([grabWindow] {
        return XGrabPointer(display, grabWindow, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                            GrabModeAsync, GrabModeAsync, 0, blankCursor, CurrentTime);
    });
    // Our own grab (and an unmap's end of the last one) moves the focus away
    // and back; only what happens from here on counts as losing it.
    XSync(display, False);
    XEvent focusEvent;
    while (XCheckTypedWindowEvent(display, window, FocusOut, &focusEvent) ||
           XCheckTypedWindowEvent(display, window, FocusIn, &focusEvent)) {
    }
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    hadFocus = focus == window;
}

// Takes one event in; returns whether it changed what the exit tests read.
bool takeEvent(const XEvent& event)
{
    if (noteFrameCompletion(frame, event))
        return false;
    if (isLayoutEvent(event)) {
        // Xlib's idea of the screen's size follows the server's.
        XEvent copy = event;
        XRRUpdateConfiguration(&copy);
        layoutChanged = true;
        return false;
    }
    noteVisibility(event);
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
        // Nobody sees the window: the run sleeps (canBeSeen) but still ends on input.
        if (event.xunmap.window == window) {
            holdingGrab = hadFocus = false;
            grabInput(RootWindow(display, DefaultScreen(display)));
            if (!holdingGrab)
                switchOut();  // another client has the keyboard
        }
        return false;
    case MapNotify:
        if (event.xmap.window == window && grabbedOn != window)
            grabInput(window);
        return false;
    case DestroyNotify:
        if (event.xdestroywindow.window == window)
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
    followLayout();
}

Bool isWindowEvent(Display*, XEvent* event, XPointer)
{
    if ((frame.shared && event->type == frame.completionType) || isLayoutEvent(*event))
        return True;
    switch (event->type) {
    case FocusIn:
    case FocusOut:
    case UnmapNotify:
    case MapNotify:
    case VisibilityNotify:
    case DestroyNotify:
        return True;
    default:
        return False;
    }
}

// Takes in only what tells of the window itself, leaving the input queued for
// the exit tests: a press taken in here could otherwise be undone by its
// release before they look.
void takeWindowEvents()
{
    XEvent event;
    while (alive() && XCheckIfEvent(display, &event, isWindowEvent, nullptr))
        takeEvent(event);
    followLayout();
}

// The visibility watch's view of the events: the window's own taken in, and
// whether input waits that the exit tests must look at.
bool takeWatchedEvents()
{
    takeWindowEvents();
    return alive() && XQLength(display) > 0;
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

void acquireScreen(BITMAP*)
{
    if (alive())
        waitForFrameImage(display, frame);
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

void createWindow()
{
    const int screenNumber = DefaultScreen(display);
    const Window root = RootWindow(display, screenNumber);
    colormap = XCreateColormap(display, root, visual, AllocNone);
    XSetWindowAttributes attributes = {};
    attributes.override_redirect = True;
    // Black in every true-colour layout, its free byte opaque as the frame's.
    attributes.background_pixel = 0xfful << _rgb_a_shift_32;
    attributes.border_pixel = 0;
    attributes.colormap = colormap;
    attributes.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | FocusChangeMask | StructureNotifyMask | VisibilityChangeMask;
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
    grabInput(window);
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

bool openX11Display(int width, int height, std::string& failure)
{
    frameWidth = width;
    frameHeight = height;
    switchedOut.reset(nullptr);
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
    if (!frame.image || !frame.image->data) {
        failure = "out of memory for the frame";
        closeX11Display();
        return false;
    }
    const Window root = RootWindow(display, DefaultScreen(display));
    startScaling();
    // Monitors that come and go while we run, and a screen that changes size.
    int errorBase = 0;
    if (XRRQueryExtension(display, &randrEventBase, &errorBase))
        XRRSelectInput(display, root, RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
    else
        randrEventBase = -1;
    layoutChanged = false;
    layOut();
    takeInput(root);
    install_keyboard_hooks(keyPressedHook, readKeyHook);
    makeImageScreen(frame, acquireScreen, releaseScreen);
    watchVisibility(display, window, true);
    takeEvents();
    return true;
}

void setX11SwitchOutCallback(void (*callback)())
{
    catchEndingSignals(onSignal);
    switchedOut.setNotice(callback);
}

void closeX11Display()
{
    stopWatchingVisibility();
    destroyFrameScreen();
    if (!display)
        return;
    if (!connectionAlive()) {
        // The server has gone and Xlib drops every request now: freeing and
        // closing release only our side (the GCs, the connection's memory).
        destroyFrameImage(display, frame, false);
        freeScaledFrame(display, scaled);
        XFreeGC(display, gc);
        XCloseDisplay(display);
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
    randrEventBase = -1;
    window = 0;
    holdingGrab = false;
    grabbedOn = 0;
    keyWaiting = false;
    mouse_b = 0;
}

bool x11DisplaySeen()
{
    return seenNow(takeWatchedEvents);
}

void waitUntilX11DisplaySeen()
{
    sleepUntilSeen(takeWatchedEvents, [] { return switchedOut.ended(); });
}
