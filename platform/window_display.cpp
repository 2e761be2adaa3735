// The display mode's window on X11: the frame put on a window we are given (or
// on one of our own), scaled to its size, beside any number of other runs.
// The window belongs to whoever made it: we draw, follow its size and notice
// its end, and take nothing else from it (no input, no grab, no cursor).
#include "platform/platform.h"
#include "platform/visibility.h"

#include <allegro.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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

XImage* image = nullptr;
XShmSegmentInfo shmSegment;
bool usingShm = false;

// The frame uploaded into a pixmap and scaled onto the window by the server.
bool scaling = false;
Pixmap framePixmap = 0;
GC pixmapGc = nullptr;
Picture framePicture = 0;
Picture windowPicture = 0;

std::vector<std::string> captionLines;

GFX_VTABLE screenVtable;
GFX_VTABLE* memoryVtable = nullptr;

std::atomic<bool> ended{false};
std::atomic<bool> connectionLost{false};
std::atomic<void (*)()> endCallback{nullptr};
int lastXError = 0;

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<void (*)()>::is_always_lock_free,
              "the end notice runs in signal handlers");

void endRun()
{
    ended.store(true);
    if (void (*callback)() = endCallback.load())
        callback();
    wakeVisibilityWait();
}

void onSignal(int)
{
    endRun();
}

// A window destroyed under us makes the requests of a frame in flight fail:
// that is the end of the run, never a message.
int onXError(Display*, XErrorEvent* error)
{
    lastXError = error->error_code;
    if (error->resourceid == window &&
        (error->error_code == BadWindow || error->error_code == BadDrawable || error->error_code == BadMatch))
        endRun();
    return 0;
}

int onIOError(Display*)
{
    connectionLost.store(true);
    endRun();
    return 0;
}

void onIOErrorExit(Display*, void*)
{
    connectionLost.store(true);
    endRun();
}

bool alive()
{
    return display && !connectionLost.load();
}

bool runEnded()
{
    return ended.load();
}

template <typename Step>
bool withoutXError(Step step)
{
    XSync(display, False);
    lastXError = 0;
    step();
    XSync(display, False);
    return lastXError == 0 && !connectionLost.load();
}

int lowestBit(unsigned long mask)
{
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        shift++;
    }
    return shift;
}

bool isByteMask(unsigned long mask)
{
    const int shift = lowestBit(mask);
    return shift % 8 == 0 && shift <= 24 && mask == (0xfful << shift);
}

int bitsPerPixelOfDepth(int depth)
{
    int count = 0, bits = 0;
    if (XPixmapFormatValues* formats = XListPixmapFormats(display, &count)) {
        for (int i = 0; i < count; i++)
            if (formats[i].depth == depth)
                bits = formats[i].bits_per_pixel;
        XFree(formats);
    }
    return bits;
}

bool isFrameLayout(const Visual* visual, int depth)
{
    return depth == frameDepth && visual->c_class == TrueColor && bitsPerPixelOfDepth(depth) == 32 &&
           isByteMask(visual->red_mask) && isByteMask(visual->green_mask) && isByteMask(visual->blue_mask);
}

// The window's own visual when the frame can be written in it, else a 24-bit
// true-colour visual of its screen.
bool chooseFrameVisual(int screenNumber, Visual* windowVisual, int windowDepth, std::string& failure)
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

void setChannelShifts()
{
    _rgb_r_shift_32 = lowestBit(frameVisual->red_mask);
    _rgb_g_shift_32 = lowestBit(frameVisual->green_mask);
    _rgb_b_shift_32 = lowestBit(frameVisual->blue_mask);
    _rgb_a_shift_32 = 48 - _rgb_r_shift_32 - _rgb_g_shift_32 - _rgb_b_shift_32;
}

bool createSharedImage()
{
    if (!XShmQueryExtension(display))
        return false;
    image = XShmCreateImage(display, frameVisual, frameDepth, ZPixmap, nullptr, &shmSegment, frameWidth,
                            frameHeight);
    if (!image)
        return false;
    shmSegment.shmid = shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * frameHeight, IPC_CREAT | 0600);
    if (shmSegment.shmid < 0) {
        XDestroyImage(image);
        image = nullptr;
        return false;
    }
    shmSegment.shmaddr = image->data = static_cast<char*>(shmat(shmSegment.shmid, nullptr, 0));
    shmSegment.readOnly = True;
    const bool attached =
        shmSegment.shmaddr != reinterpret_cast<char*>(-1) && withoutXError([] { XShmAttach(display, &shmSegment); });
    shmctl(shmSegment.shmid, IPC_RMID, nullptr);
    if (!attached) {
        if (shmSegment.shmaddr != reinterpret_cast<char*>(-1))
            shmdt(shmSegment.shmaddr);
        image->data = nullptr;
        XDestroyImage(image);
        image = nullptr;
        return false;
    }
    usingShm = true;
    return true;
}

void createPlainImage()
{
    char* data = static_cast<char*>(std::calloc(size_t(frameWidth) * frameHeight, 4));
    image = XCreateImage(display, frameVisual, frameDepth, ZPixmap, 0, data, frameWidth, frameHeight, 32, 0);
    const uint16_t probe = 1;
    image->byte_order = *reinterpret_cast<const uint8_t*>(&probe) ? LSBFirst : MSBFirst;
}

void destroyImage()
{
    if (!image)
        return;
    if (usingShm) {
        if (alive())
            XShmDetach(display, &shmSegment);
        shmdt(shmSegment.shmaddr);
        image->data = nullptr;
    }
    XDestroyImage(image);
    image = nullptr;
    usingShm = false;
}

// The server scales the frame into the window with XRender, converting to the
// window's own format on the way.
bool startScaling(Visual* windowVisual)
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XRenderQueryExtension(display, &eventBase, &errorBase) || !XRenderQueryVersion(display, &major, &minor) ||
        (major == 0 && minor < 10))
        return false;
    XRenderPictFormat* frameFormat = XRenderFindVisualFormat(display, frameVisual);
    XRenderPictFormat* windowFormat = XRenderFindVisualFormat(display, windowVisual);
    if (!frameFormat || !windowFormat)
        return false;
    const bool made = withoutXError([frameFormat, windowFormat] {
        framePixmap = XCreatePixmap(display, window, frameWidth, frameHeight, frameDepth);
        pixmapGc = XCreateGC(display, framePixmap, 0, nullptr);
        XRenderPictureAttributes attributes;
        attributes.repeat = RepeatPad;
        framePicture = XRenderCreatePicture(display, framePixmap, frameFormat, CPRepeat, &attributes);
        XRenderSetPictureFilter(display, framePicture, FilterBilinear, nullptr, 0);
        windowPicture = XRenderCreatePicture(display, window, windowFormat, 0, nullptr);
    });
    if (!made) {
        if (windowPicture)
            XRenderFreePicture(display, windowPicture);
        if (framePicture)
            XRenderFreePicture(display, framePicture);
        if (pixmapGc)
            XFreeGC(display, pixmapGc);
        if (framePixmap)
            XFreePixmap(display, framePixmap);
        windowPicture = framePicture = 0;
        pixmapGc = nullptr;
        framePixmap = 0;
        return false;
    }
    scaling = true;
    return true;
}

struct Rect {
    int x, y, w, h;
};

// The frame scaled to the window with its shape kept (never below one pixel),
// centred; at its own size when the server cannot scale.
Rect placement()
{
    int w = frameWidth, h = frameHeight;
    if (scaling) {
        if (int64_t(windowWidth) * frameHeight <= int64_t(windowHeight) * frameWidth) {
            w = windowWidth;
            h = int(int64_t(windowWidth) * frameHeight / frameWidth);
        } else {
            h = windowHeight;
            w = int(int64_t(windowHeight) * frameWidth / frameHeight);
        }
        w = w < 1 ? 1 : w;
        h = h < 1 ? 1 : h;
    }
    return {(windowWidth - w) / 2, (windowHeight - h) / 2, w, h};
}

void putImage(Drawable target, GC gc, int x, int y)
{
    if (usingShm)
        XShmPutImage(display, target, gc, image, 0, 0, x, y, frameWidth, frameHeight, False);
    else
        XPutImage(display, target, gc, image, 0, 0, x, y, frameWidth, frameHeight);
}

// The black bars: what of the window the frame leaves.
void paintBars(const Rect& r)
{
    const Rect bars[4] = {{0, 0, windowWidth, r.y},
                          {0, r.y + r.h, windowWidth, windowHeight - r.y - r.h},
                          {0, r.y, r.x, r.h},
                          {r.x + r.w, r.y, windowWidth - r.x - r.w, r.h}};
    for (const Rect& bar : bars) {
        if (bar.w <= 0 || bar.h <= 0)
            continue;
        if (scaling) {
            const XRenderColor black = {0, 0, 0, 0xffff};
            XRenderFillRectangle(display, PictOpSrc, windowPicture, &black, bar.x, bar.y, unsigned(bar.w),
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

void showFrame()
{
    for (int y = 0; y < frameHeight; y++)
        std::memcpy(image->data + size_t(y) * image->bytes_per_line, screen->line[y], size_t(frameWidth) * 4);
    const Rect r = placement();
    if (scaling) {
        putImage(framePixmap, pixmapGc, 0, 0);
        XTransform t = {{{XDoubleToFixed(double(frameWidth) / r.w), 0, 0},
                         {0, XDoubleToFixed(double(frameHeight) / r.h), 0},
                         {0, 0, XDoubleToFixed(1.0)}}};
        XRenderSetPictureTransform(display, framePicture, &t);
        XRenderComposite(display, PictOpSrc, framePicture, 0, windowPicture, 0, 0, 0, 0, r.x, r.y, unsigned(r.w),
                         unsigned(r.h));
    } else {
        putImage(window, windowGc, r.x, r.y);
    }
    paintBars(r);
    paintCaption();
    // The shared segment is ours again once the server has read it.
    XSync(display, False);
}

void releaseScreen(BITMAP*)
{
    if (!alive() || ended.load())
        return;
    takeEvents();
    if (!ended.load())
        showFrame();
}

void makeScreen()
{
    screen = create_bitmap_ex(32, frameWidth, frameHeight);
    memoryVtable = screen->vtable;
    screenVtable = *memoryVtable;
    screenVtable.release = releaseScreen;
    screen->vtable = &screenVtable;
    clear_bitmap(screen);
}

Window createOwnWindow(int screenNumber, std::string& failure)
{
    if (!chooseFrameVisual(screenNumber, DefaultVisual(display, screenNumber), DefaultDepth(display, screenNumber),
                           failure))
        return 0;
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
    closeWindowDisplay();
    return false;
}

std::string windowName(uint32_t id)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%x", unsigned(id));
    return text;
}

}  // namespace

bool openWindowDisplay(const WindowTarget& target, int width, int height, void (*onEnd)(), std::string& failure)
{
    frameWidth = width;
    frameHeight = height;
    ended.store(false);
    connectionLost.store(false);
    endCallback.store(onEnd);

    // Signals first: the daemon may end us at any moment from here on.
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    display = XOpenDisplay(target.displayName.empty() ? nullptr : target.displayName.c_str());
    if (!display) {
        const char* name = target.displayName.empty() ? std::getenv("DISPLAY") : target.displayName.c_str();
        failure = name && *name ? std::string("cannot open the X display \"") + name + "\""
                                : std::string("no X display (DISPLAY is not set)");
        return false;
    }
    XSetErrorHandler(onXError);
    XSetIOErrorHandler(onIOError);
    XSetIOErrorExitHandler(display, onIOErrorExit, nullptr);

    const int defaultScreen = DefaultScreen(display);
    switch (target.kind) {
    case WindowTarget::rootWindow:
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
    if (window == 0 || !withoutXError([&] {
            if (!XGetWindowAttributes(display, window, &attributes))
                lastXError = BadWindow;
        }))
        return failOpen(failure, "there is no window " + windowName(uint32_t(window)) + " on the X display");
    if (attributes.c_class == InputOnly)
        return failOpen(failure, "window " + windowName(uint32_t(window)) + " cannot be drawn on (input only)");
    windowWidth = attributes.width;
    windowHeight = attributes.height;
    const int screenNumber = XScreenNumberOfScreen(attributes.screen);
    if (!ownWindow && !chooseFrameVisual(screenNumber, attributes.visual, attributes.depth, failure))
        return failOpen(failure, failure);

    // Our own mask on someone else's window: theirs stays as it is.
    const long events = StructureNotifyMask | VisibilityChangeMask;
    if (!withoutXError([events] { XSelectInput(display, window, events); }))
        return failOpen(failure, "window " + windowName(uint32_t(window)) + " went away");
    setChannelShifts();
    windowGc = XCreateGC(display, window, 0, nullptr);
    whitePixel = frameIsWindowVisual ? frameVisual->red_mask | frameVisual->green_mask | frameVisual->blue_mask
                                     : WhitePixel(display, screenNumber);
    if (!createSharedImage())
        createPlainImage();
    if (!startScaling(attributes.visual) && !frameIsWindowVisual)
        return failOpen(failure, "the window's visual needs XRender, which the X display lacks");
    if (ownWindow) {
        XMapWindow(display, window);
        XSync(display, False);
    }
    watchVisibility(display, window, ownWindow || attributes.map_state == IsViewable, takeEvents, runEnded);
    makeScreen();
    return true;
}

void setWindowCaption(const std::string& text)
{
    captionLines.clear();
    size_t from = 0;
    while (from < text.size()) {
        const size_t end = text.find('\n', from);
        captionLines.push_back(text.substr(from, end == std::string::npos ? std::string::npos : end - from));
        from = end == std::string::npos ? text.size() : end + 1;
    }
}

void closeWindowDisplay()
{
    stopWatchingVisibility();
    if (screen) {
        screen->vtable = memoryVtable;
        destroy_bitmap(screen);
        screen = nullptr;
    }
    if (display) {
        if (alive()) {
            // The window may have gone already: whatever fails here is ours to ignore.
            if (scaling) {
                XRenderFreePicture(display, windowPicture);
                XRenderFreePicture(display, framePicture);
                XFreeGC(display, pixmapGc);
                XFreePixmap(display, framePixmap);
            }
            destroyImage();
            if (windowGc)
                XFreeGC(display, windowGc);
            if (ownWindow && window)
                XDestroyWindow(display, window);
            if (ownColormap)
                XFreeColormap(display, ownColormap);
            XSync(display, False);
            XCloseDisplay(display);
        } else {
            destroyImage();
        }
    }
    display = nullptr;
    window = 0;
    ownWindow = false;
    ownColormap = 0;
    windowGc = nullptr;
    pixmapGc = nullptr;
    scaling = false;
    windowPicture = framePicture = 0;
    framePixmap = 0;
    frameVisual = nullptr;
    captionLines.clear();
}

std::string executablePath()
{
    std::error_code failed;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", failed);
    return failed ? std::string() : path.string();
}
