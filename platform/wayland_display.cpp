// The display natively on Wayland: a layer surface on every output, the frame
// scaled by the compositor, painting paced by the compositor's frame
// callbacks, input for the exit tests, outputs that come and go.
// Each output has a black surface over all of it (a tiny buffer the
// compositor stretches) and, above it, a subsurface that shows the frame
// letterboxed; both are scaled by wp_viewporter, so our buffers stay 640 x 480
// whatever the output. Without wp_viewporter the frame is scaled by us into
// buffers of the output's size.
#include "platform/wayland_display.h"

#include "platform/frame_fit.h"
#include "platform/frame_scale.h"
#include "platform/frame_screen.h"
#include "platform/signals.h"
#include "platform/wake.h"
#include "platform/wayland_input.h"

#include <allegro.h>

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include "viewporter-client-protocol.h"
// The layer shell names an argument "namespace", a keyword in C++.
#define namespace layerNamespace
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A frame callback left unanswered this long: the output no longer asks for
// frames (it is off, or our surface is hidden).
constexpr auto unansweredFrame = std::chrono::milliseconds(500);
// A surface the compositor closed while its output stays this long was
// refused; one closed with its output goes with the output.
constexpr auto refusalNotice = std::chrono::milliseconds(500);
// Buffers per output: one the compositor shows, one we draw the next frame in.
constexpr int buffersPerOutput = 2;
// The black buffer the compositor stretches over an output: its middle only,
// so that a compositor whose sampling strays a little past the edge of what
// it stretches still finds black there (sway 1.7 left the last rows of a
// 1920 x 1080 output uncovered from a 1 x 1 buffer).
constexpr int blackSide = 4;

// Shared memory the compositor reads our pixels from.
struct Pool {
    wl_shm_pool* pool = nullptr;
    unsigned char* data = nullptr;
    size_t size = 0;
};

struct Buffer {
    wl_buffer* buffer = nullptr;
    unsigned char* pixels = nullptr;
    size_t pitch = 0;
    int width = 0, height = 0;
    bool busy = false;  // attached, and not yet released by the compositor
};

struct Output {
    uint32_t name = 0;  // the registry's name of its wl_output
    wl_output* output = nullptr;
    int scale = 1;
    int modeWidth = 0, modeHeight = 0;  // the current mode, in pixels

    wl_surface* base = nullptr;  // the layer surface: black, the whole output
    zwlr_layer_surface_v1* layer = nullptr;
    wp_viewport* baseViewport = nullptr;
    wl_surface* picture = nullptr;  // the frame, letterboxed (a subsurface of base)
    wl_subsurface* subsurface = nullptr;
    wp_viewport* pictureViewport = nullptr;

    Pool pool;
    Buffer buffers[buffersPerOutput];
    Buffer black;  // blackSide x blackSide

    bool configured = false;
    int width = 0, height = 0;  // surface coordinates, from the last configure
    FrameRect place{0, 0, 0, 0};
    wl_callback* frameCallback = nullptr;
    Clock::time_point askedAt;
    bool closed = false;
    Clock::time_point closedAt;
};

// The connection and what the compositor offers.
wl_display* display = nullptr;
wl_registry* registry = nullptr;
wl_compositor* compositor = nullptr;
wl_subcompositor* subcompositor = nullptr;
wl_shm* shm = nullptr;
wp_viewporter* viewporter = nullptr;
zwlr_layer_shell_v1* layerShell = nullptr;
wl_seat* seat = nullptr;
wl_keyboard* keyboard = nullptr;
wl_pointer* pointer = nullptr;
std::vector<std::unique_ptr<Output>> outputs;

// The display, once open.
bool opened = false;
WaylandRole role = WaylandRole::fullScreen;
int frameWidth = 0, frameHeight = 0;
// The frame when no buffer of an output can take it, and always where we scale.
std::vector<uint32_t> ownFrame;
Output* lead = nullptr;  // the output whose buffer `screen` draws into, if any
Buffer* leadBuffer = nullptr;
std::vector<std::string> captionLines;
bool allocationReported = false;

// Input for the exit tests.
bool keyWaiting = false;
bool leftShift = false, rightShift = false;
double enterX = 0, enterY = 0;

RunEnd runEnd;

void endRun()
{
    runEnd.note();
}

void onSignal(int)
{
    endRun();
}

bool alive()
{
    return display && wl_display_get_error(display) == 0;
}

// The compositor has gone, or ended our connection: the end of the run. A
// protocol error is ours and is said; a closed connection is not.
void loseConnection()
{
    if (display && !runEnd.ended()) {
        const wl_interface* interface = nullptr;
        uint32_t id = 0;
        const uint32_t code = wl_display_get_protocol_error(display, &interface, &id);
        if (interface)
            std::fprintf(stderr, "marbleflow: the Wayland compositor refused %s (error %u)\n", interface->name,
                         unsigned(code));
    }
    endRun();
}

bool usesInput()
{
    return role != WaylandRole::background;
}

bool compositorScales()
{
    return viewporter && subcompositor;
}

// --- shared memory -------------------------------------------------------

bool makePool(Pool& pool, size_t size, std::string& failure)
{
    const int fd = memfd_create("marbleflow-frame", MFD_CLOEXEC);
    if (fd < 0) {
        failure = std::string("cannot make shared memory for the frame: ") + std::strerror(errno);
        return false;
    }
    // Reserved now, so that a full memory fails here and not in the middle of a frame.
    const int reserved = posix_fallocate(fd, 0, off_t(size));
    if (reserved != 0) {
        failure = "cannot reserve " + std::to_string(size >> 10) + " KiB of shared memory for the frame: " +
                  std::strerror(reserved);
        close(fd);
        return false;
    }
    void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) {
        failure = std::string("cannot map the frame's shared memory: ") + std::strerror(errno);
        close(fd);
        return false;
    }
    pool.pool = wl_shm_create_pool(shm, fd, int32_t(size));
    close(fd);
    pool.data = static_cast<unsigned char*>(data);
    pool.size = size;
    return true;
}

void freePool(Pool& pool)
{
    if (pool.pool)
        wl_shm_pool_destroy(pool.pool);
    if (pool.data)
        munmap(pool.data, pool.size);
    pool = Pool();
}

void onBufferRelease(void* data, wl_buffer*)
{
    static_cast<Buffer*>(data)->busy = false;
}

const wl_buffer_listener bufferListener = {onBufferRelease};

void makeBuffer(Pool& pool, size_t offset, int width, int height, Buffer& buffer)
{
    buffer.pitch = size_t(width) * 4;
    buffer.width = width;
    buffer.height = height;
    buffer.pixels = pool.data + offset;
    buffer.buffer = wl_shm_pool_create_buffer(pool.pool, int32_t(offset), width, height, int32_t(buffer.pitch),
                                              WL_SHM_FORMAT_XRGB8888);
    buffer.busy = false;
    wl_buffer_add_listener(buffer.buffer, &bufferListener, &buffer);
}

void freeBuffers(Output& output)
{
    for (Buffer& buffer : output.buffers) {
        if (buffer.buffer)
            wl_buffer_destroy(buffer.buffer);
        buffer = Buffer();
    }
    if (output.black.buffer)
        wl_buffer_destroy(output.black.buffer);
    output.black = Buffer();
    freePool(output.pool);
    if (lead == &output) {
        lead = nullptr;
        leadBuffer = nullptr;
    }
}

// The output's buffers for frames of `width` x `height` (and, where the
// compositor scales, the black one).
bool makeBuffers(Output& output, int width, int height, std::string& failure)
{
    freeBuffers(output);
    const size_t bytes = size_t(width) * size_t(height) * 4;
    const size_t blackBytes = compositorScales() ? size_t(blackSide) * blackSide * 4 : 0;
    if (!makePool(output.pool, bytes * buffersPerOutput + blackBytes, failure))
        return false;
    for (int i = 0; i < buffersPerOutput; i++)
        makeBuffer(output.pool, bytes * size_t(i), width, height, output.buffers[i]);
    if (blackBytes) {
        makeBuffer(output.pool, bytes * buffersPerOutput, blackSide, blackSide, output.black);
        std::memset(output.black.pixels, 0, blackBytes);
    }
    return true;
}

Buffer* freeBuffer(Output& output)
{
    for (Buffer& buffer : output.buffers)
        if (buffer.buffer && !buffer.busy)
            return &buffer;
    return nullptr;
}

// A buffer that could not be had mid-run leaves its output black; said once.
void reportAllocation(const std::string& failure)
{
    if (allocationReported)
        return;
    allocationReported = true;
    std::fprintf(stderr, "marbleflow: %s\n", failure.c_str());
}

// --- surfaces ------------------------------------------------------------

void destroySurfaces(Output& output)
{
    if (output.frameCallback)
        wl_callback_destroy(output.frameCallback);
    output.frameCallback = nullptr;
    if (output.pictureViewport)
        wp_viewport_destroy(output.pictureViewport);
    if (output.subsurface)
        wl_subsurface_destroy(output.subsurface);
    if (output.picture)
        wl_surface_destroy(output.picture);
    if (output.baseViewport)
        wp_viewport_destroy(output.baseViewport);
    if (output.layer)
        zwlr_layer_surface_v1_destroy(output.layer);
    if (output.base)
        wl_surface_destroy(output.base);
    output.pictureViewport = nullptr;
    output.subsurface = nullptr;
    output.picture = nullptr;
    output.baseViewport = nullptr;
    output.layer = nullptr;
    output.base = nullptr;
    output.configured = false;
    freeBuffers(output);
}

wl_region* wholeRegion(int width, int height)
{
    wl_region* region = wl_compositor_create_region(compositor);
    wl_region_add(region, 0, 0, width, height);
    return region;
}

// Where the compositor scales: the black surface stretched over the output,
// the frame's subsurface letterboxed on it.
void placeScaled(Output& output)
{
    wp_viewport_set_source(output.baseViewport, wl_fixed_from_int(1), wl_fixed_from_int(1),
                           wl_fixed_from_int(blackSide - 2), wl_fixed_from_int(blackSide - 2));
    wp_viewport_set_destination(output.baseViewport, output.width, output.height);
    wl_surface_attach(output.base, output.black.buffer, 0, 0);
    wl_surface_damage_buffer(output.base, 0, 0, blackSide, blackSide);
    wl_subsurface_set_position(output.subsurface, output.place.x, output.place.y);
    wp_viewport_set_destination(output.pictureViewport, output.place.w, output.place.h);
    wl_surface_commit(output.picture);
}

void onConfigure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width, uint32_t height)
{
    Output& output = *static_cast<Output*>(data);
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    // Anchored to every edge the size is the output's; a compositor that says
    // nothing gets the output's own.
    const int scale = output.scale > 0 ? output.scale : 1;
    int w = int(width), h = int(height);
    if (w <= 0 || h <= 0) {
        w = output.modeWidth / scale;
        h = output.modeHeight / scale;
    }
    if (w <= 0 || h <= 0)
        w = h = 1;
    const bool resized = w != output.width || h != output.height || !output.configured;
    output.width = w;
    output.height = h;
    output.place = placeFrame({0, 0, w, h}, frameWidth, frameHeight, true);
    if (compositorScales()) {
        if (resized)
            placeScaled(output);
    } else if (resized) {
        // Our own buffers at the output's pixels.
        std::string failure;
        wl_surface_set_buffer_scale(output.base, scale);
        if (!makeBuffers(output, w * scale, h * scale, failure)) {
            reportAllocation(failure);
            output.configured = false;
            wl_surface_commit(output.base);
            return;
        }
    }
    wl_region* opaque = wholeRegion(w, h);
    wl_surface_set_opaque_region(output.base, opaque);
    wl_region_destroy(opaque);
    wl_surface_commit(output.base);
    output.configured = true;
}

void onClosed(void* data, zwlr_layer_surface_v1*)
{
    Output& output = *static_cast<Output*>(data);
    destroySurfaces(output);
    output.closed = true;
    output.closedAt = Clock::now();
}

const zwlr_layer_surface_v1_listener layerListener = {onConfigure, onClosed};

// A surface for `output`, once the display is open. A failure to get its
// buffers leaves the output alone.
bool createSurfaces(Output& output, std::string& failure)
{
    output.closed = false;
    if (compositorScales() && !makeBuffers(output, frameWidth, frameHeight, failure))
        return false;
    output.base = wl_compositor_create_surface(compositor);
    const bool above = role != WaylandRole::background;
    output.layer = zwlr_layer_shell_v1_get_layer_surface(
        layerShell, output.base, output.output,
        above ? ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY : ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND, "marbleflow");
    zwlr_layer_surface_v1_set_anchor(output.layer,
                                     ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                         ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    zwlr_layer_surface_v1_set_size(output.layer, 0, 0);
    zwlr_layer_surface_v1_set_exclusive_zone(output.layer, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(output.layer, above ? 1 : 0);
    zwlr_layer_surface_v1_add_listener(output.layer, &layerListener, &output);
    if (compositorScales()) {
        output.baseViewport = wp_viewporter_get_viewport(viewporter, output.base);
        output.picture = wl_compositor_create_surface(compositor);
        output.subsurface = wl_subcompositor_get_subsurface(subcompositor, output.picture, output.base);
        wl_subsurface_set_desync(output.subsurface);
        output.pictureViewport = wp_viewporter_get_viewport(viewporter, output.picture);
        // The pointer is the base's alone: its coordinates stay those of the output.
        wl_region* none = wl_compositor_create_region(compositor);
        wl_surface_set_input_region(output.picture, none);
        wl_region_destroy(none);
    }
    wl_surface_commit(output.base);
    return true;
}

// --- outputs ----------------------------------------------------------------

void onGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*, int32_t) {}

void onMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t)
{
    Output& output = *static_cast<Output*>(data);
    if (flags & WL_OUTPUT_MODE_CURRENT) {
        output.modeWidth = width;
        output.modeHeight = height;
    }
}

void onOutputDone(void*, wl_output*) {}
void onOutputName(void*, wl_output*, const char*) {}
void onOutputDescription(void*, wl_output*, const char*) {}

void onScale(void* data, wl_output*, int32_t factor)
{
    static_cast<Output*>(data)->scale = factor > 0 ? factor : 1;
}

const wl_output_listener outputListener = {onGeometry, onMode, onOutputDone, onScale, onOutputName,
                                           onOutputDescription};

void addOutput(uint32_t name, uint32_t version)
{
    auto output = std::make_unique<Output>();
    output->name = name;
    output->output = static_cast<wl_output*>(
        wl_registry_bind(registry, name, &wl_output_interface, version < 3 ? version : 3));
    wl_output_add_listener(output->output, &outputListener, output.get());
    if (opened) {
        std::string failure;
        if (!createSurfaces(*output, failure))
            reportAllocation(failure);
    }
    outputs.push_back(std::move(output));
}

// Releases the request `release` was added in (version 3); before it, only our side goes.
void releaseOutput(wl_output* output)
{
    if (output)
        wl_output_get_version(output) >= 3 ? wl_output_release(output) : wl_output_destroy(output);
}

void removeOutput(uint32_t name)
{
    for (auto it = outputs.begin(); it != outputs.end(); ++it) {
        if ((*it)->name != name)
            continue;
        destroySurfaces(**it);
        releaseOutput((*it)->output);
        outputs.erase(it);
        return;
    }
}

// --- input ---------------------------------------------------------------

void inputArrived()
{
    if (role == WaylandRole::cover)
        endRun();
    else
        wakeSleep();
}

void updateShiftFlag()
{
    if (leftShift || rightShift)
        key_shifts |= KB_SHIFT_FLAG;
    else
        key_shifts &= ~KB_SHIFT_FLAG;
}

void onKeymap(void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t)
{
    // Modifiers are told apart by their key codes; the keymap is not needed.
    close(fd);
}

void onKeyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void onKeyboardLeave(void*, wl_keyboard*, uint32_t, wl_surface*) {}

void onKey(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state)
{
    const bool down = state == WL_KEYBOARD_KEY_STATE_PRESSED;
    if (const int shift = shiftKeyOf(key)) {
        (shift == 1 ? leftShift : rightShift) = down;
        updateShiftFlag();
        return;
    }
    if (!down || isModifierKeyCode(key))
        return;
    keyWaiting = true;
    inputArrived();
}

void onModifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
void onRepeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}

const wl_keyboard_listener keyboardListener = {onKeymap, onKeyboardEnter, onKeyboardLeave, onKey, onModifiers,
                                               onRepeatInfo};

void onPointerEnter(void*, wl_pointer* from, uint32_t serial, wl_surface*, wl_fixed_t x, wl_fixed_t y)
{
    // Where the pointer is when our surface comes under it: not a movement.
    enterX = wl_fixed_to_double(x) - mouse_x;
    enterY = wl_fixed_to_double(y) - mouse_y;
    wl_pointer_set_cursor(from, serial, nullptr, 0, 0);
}

void onPointerLeave(void*, wl_pointer*, uint32_t, wl_surface*) {}

void onMotion(void*, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y)
{
    const int movedX = pixelsMoved(enterX, wl_fixed_to_double(x));
    const int movedY = pixelsMoved(enterY, wl_fixed_to_double(y));
    if (movedX == mouse_x && movedY == mouse_y)
        return;
    mouse_x = movedX;
    mouse_y = movedY;
    inputArrived();
}

void onButton(void*, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t state)
{
    if (state == WL_POINTER_BUTTON_STATE_PRESSED) {
        mouse_b |= buttonBitOf(button);
        inputArrived();
    } else {
        mouse_b &= ~buttonBitOf(button);
    }
}

// A turn of the wheel is a button, as on X11: it ends the run.
void onAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t value)
{
    if (value == 0)
        return;
    mouse_b |= 1 << 3;
    inputArrived();
}

void onPointerFrame(void*, wl_pointer*) {}
void onAxisSource(void*, wl_pointer*, uint32_t) {}
void onAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void onAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
void onAxisValue120(void*, wl_pointer*, uint32_t, int32_t) {}

const wl_pointer_listener pointerListener = {onPointerEnter, onPointerLeave, onMotion,       onButton,
                                             onAxis,         onPointerFrame, onAxisSource,   onAxisStop,
                                             onAxisDiscrete, onAxisValue120};

uint32_t seatCapabilities = 0;

// The keyboard and the pointer, once the display is open for a role that reads them.
void takeSeatDevices()
{
    if (!opened || !usesInput() || !seat)
        return;
    if ((seatCapabilities & WL_SEAT_CAPABILITY_KEYBOARD) && !keyboard) {
        keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(keyboard, &keyboardListener, nullptr);
    }
    if ((seatCapabilities & WL_SEAT_CAPABILITY_POINTER) && !pointer) {
        pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(pointer, &pointerListener, nullptr);
    }
}

void onCapabilities(void*, wl_seat*, uint32_t capabilities)
{
    seatCapabilities = capabilities;
    takeSeatDevices();
}

void onSeatName(void*, wl_seat*, const char*) {}

const wl_seat_listener seatListener = {onCapabilities, onSeatName};

// --- the registry ------------------------------------------------------------

template <typename T>
T* bind(uint32_t name, const wl_interface* interface, uint32_t offered, uint32_t wanted)
{
    return static_cast<T*>(wl_registry_bind(registry, name, interface, offered < wanted ? offered : wanted));
}

void onGlobal(void*, wl_registry*, uint32_t name, const char* interface, uint32_t version)
{
    const std::string what = interface;
    if (what == wl_compositor_interface.name && !compositor)
        compositor = bind<wl_compositor>(name, &wl_compositor_interface, version, 4);
    else if (what == wl_subcompositor_interface.name && !subcompositor)
        subcompositor = bind<wl_subcompositor>(name, &wl_subcompositor_interface, version, 1);
    else if (what == wl_shm_interface.name && !shm)
        shm = bind<wl_shm>(name, &wl_shm_interface, version, 1);
    else if (what == wp_viewporter_interface.name && !viewporter && !std::getenv("MARBLEFLOW_NO_VIEWPORTER"))
        viewporter = bind<wp_viewporter>(name, &wp_viewporter_interface, version, 1);
    else if (what == zwlr_layer_shell_v1_interface.name && !layerShell)
        layerShell = bind<zwlr_layer_shell_v1>(name, &zwlr_layer_shell_v1_interface, version, 4);
    else if (what == wl_seat_interface.name && !seat) {
        seat = bind<wl_seat>(name, &wl_seat_interface, version, 5);
        wl_seat_add_listener(seat, &seatListener, nullptr);
    } else if (what == wl_output_interface.name)
        addOutput(name, version);
}

void onGlobalRemove(void*, wl_registry*, uint32_t name)
{
    removeOutput(name);
}

const wl_registry_listener registryListener = {onGlobal, onGlobalRemove};

// --- events ------------------------------------------------------------------

// Reads and handles what the compositor has sent, waiting up to `timeoutMs`
// (0: not at all; -1: until something comes) for it, the wake pipe or a
// signal. A broken connection ends the run.
void takeEvents(int timeoutMs)
{
    if (!alive()) {
        if (display)
            loseConnection();
        return;
    }
    while (wl_display_prepare_read(display) != 0)
        if (wl_display_dispatch_pending(display) < 0) {
            loseConnection();
            return;
        }
    if (wl_display_flush(display) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(display);
        loseConnection();
        return;
    }
    pollfd waits[2] = {{wl_display_get_fd(display), POLLIN, 0}, {wakeReadEnd(), POLLIN, 0}};
    const int count = wakeReadEnd() >= 0 ? 2 : 1;
    const int ready = poll(waits, nfds_t(count), timeoutMs);
    if (ready > 0 && (waits[0].revents & (POLLIN | POLLHUP | POLLERR))) {
        if (wl_display_read_events(display) < 0) {
            loseConnection();
            return;
        }
    } else {
        wl_display_cancel_read(display);
    }
    if (count == 2 && (waits[1].revents & POLLIN))
        drainWakePipe();
    if (wl_display_dispatch_pending(display) < 0)
        loseConnection();
}

// The run ends once the compositor has closed the surface of every output
// that is still there (a surface closed with its output goes with it).
void noticeRefusals()
{
    if (outputs.empty() || runEnd.ended())
        return;
    for (const auto& output : outputs)
        if (!output->closed || Clock::now() - output->closedAt < refusalNotice)
            return;
    endRun();
}

// Whether `output` asks for a frame now, or did so lately enough that its
// answer may still come.
bool asksForFrames(const Output& output)
{
    if (!output.configured || output.closed)
        return false;
    return !output.frameCallback || Clock::now() - output.askedAt < unansweredFrame;
}

bool anyOutputAsks()
{
    for (const auto& output : outputs)
        if (asksForFrames(*output))
            return true;
    return false;
}

// --- the frame ---------------------------------------------------------------

void onFrameDone(void* data, wl_callback* callback, uint32_t)
{
    Output& output = *static_cast<Output*>(data);
    wl_callback_destroy(callback);
    if (output.frameCallback == callback)
        output.frameCallback = nullptr;
}

const wl_callback_listener frameListener = {onFrameDone};

// The surface that shows the frame.
wl_surface* frameSurface(Output& output)
{
    return compositorScales() ? output.picture : output.base;
}

void show(Output& output, Buffer& buffer)
{
    wl_surface* surface = frameSurface(output);
    wl_surface_attach(surface, buffer.buffer, 0, 0);
    wl_surface_damage_buffer(surface, 0, 0, buffer.width, buffer.height);
    output.frameCallback = wl_surface_frame(surface);
    wl_callback_add_listener(output.frameCallback, &frameListener, &output);
    output.askedAt = Clock::now();
    buffer.busy = true;
    wl_surface_commit(surface);
    // Some compositors (sway 1.7) take a subsurface's damage only when its
    // parent commits, and would neither show the frame nor answer for it.
    if (surface != output.base)
        wl_surface_commit(output.base);
}

bool readyForFrame(const Output& output)
{
    return output.configured && !output.closed && !output.frameCallback;
}

void drawCaption()
{
    int y = frameHeight - 4 - 8 * int(captionLines.size());
    for (const std::string& line : captionLines) {
        textout_ex(screen, font, line.c_str(), 4, y, makecol32(255, 255, 255), makecol32(0, 0, 0));
        y += 8;
    }
}

// The frame goes straight into a free buffer of the first output ready for
// one, so that one output costs no copy.
void acquireScreen(BITMAP*)
{
    takeEvents(0);
    lead = nullptr;
    leadBuffer = nullptr;
    if (compositorScales())
        for (const auto& output : outputs)
            if (readyForFrame(*output))
                if (Buffer* buffer = freeBuffer(*output)) {
                    lead = output.get();
                    leadBuffer = buffer;
                    break;
                }
    if (leadBuffer)
        pointFrameScreen(leadBuffer->pixels, leadBuffer->pitch);
    else
        pointFrameScreen(reinterpret_cast<unsigned char*>(ownFrame.data()), size_t(frameWidth) * 4);
}

void releaseScreen(BITMAP*)
{
    if (!alive() || runEnd.ended())
        return;
    if (!captionLines.empty())
        drawCaption();
    const PixelRows drawn = {screen->line[0], size_t(screen->line[1] - screen->line[0]), frameWidth, frameHeight};
    for (const auto& output : outputs) {
        if (!readyForFrame(*output))
            continue;
        if (output.get() == lead) {
            show(*output, *leadBuffer);
            continue;
        }
        Buffer* buffer = freeBuffer(*output);
        if (!buffer)
            continue;
        if (compositorScales()) {
            for (int y = 0; y < frameHeight; y++)
                std::memcpy(buffer->pixels + size_t(y) * buffer->pitch, screen->line[y], size_t(frameWidth) * 4);
        } else {
            const int scale = output->scale > 0 ? output->scale : 1;
            const FrameRect place = {output->place.x * scale, output->place.y * scale, output->place.w * scale,
                                     output->place.h * scale};
            const PixelRows picture = {buffer->pixels, buffer->pitch, buffer->width, buffer->height};
            scaleFrameInto(drawn, picture, place, scaleFilterFor(frameWidth, frameHeight, place.w, place.h));
        }
        show(*output, *buffer);
    }
    takeEvents(0);
}

void resetInput()
{
    keyWaiting = false;
    leftShift = rightShift = false;
    key_shifts = 0;
    mouse_b = 0;
    mouse_x = mouse_y = 0;
    enterX = enterY = 0;
}

int keyPressedHook()
{
    takeEvents(0);
    noticeRefusals();
    return keyWaiting;
}

int readKeyHook()
{
    keyWaiting = false;
    return 0;
}

void releaseGlobals()
{
    for (const auto& output : outputs) {
        destroySurfaces(*output);
        releaseOutput(output->output);
    }
    outputs.clear();
    if (keyboard)
        wl_keyboard_get_version(keyboard) >= 3 ? wl_keyboard_release(keyboard) : wl_keyboard_destroy(keyboard);
    if (pointer)
        wl_pointer_get_version(pointer) >= 3 ? wl_pointer_release(pointer) : wl_pointer_destroy(pointer);
    if (seat)
        wl_seat_get_version(seat) >= 5 ? wl_seat_release(seat) : wl_seat_destroy(seat);
    seatCapabilities = 0;
    if (layerShell)
        zwlr_layer_shell_v1_destroy(layerShell);
    if (viewporter)
        wp_viewporter_destroy(viewporter);
    if (shm)
        wl_shm_destroy(shm);
    if (subcompositor)
        wl_subcompositor_destroy(subcompositor);
    if (compositor)
        wl_compositor_destroy(compositor);
    if (registry)
        wl_registry_destroy(registry);
    keyboard = nullptr;
    pointer = nullptr;
    seat = nullptr;
    layerShell = nullptr;
    viewporter = nullptr;
    shm = nullptr;
    subcompositor = nullptr;
    compositor = nullptr;
    registry = nullptr;
}

}  // namespace

bool connectWayland(std::string& failure)
{
    if (display)
        return true;
    const char* socket = std::getenv("WAYLAND_SOCKET");
    const char* name = std::getenv("WAYLAND_DISPLAY");
    const std::string socketText = socket ? socket : "";
    display = wl_display_connect(nullptr);
    if (!display) {
        if (!socketText.empty())
            failure = "cannot use the Wayland connection WAYLAND_SOCKET names (\"" + socketText + "\")";
        else if (name && *name)
            failure = std::string("cannot connect to the Wayland compositor \"") + name + "\"";
        else
            failure = "no Wayland compositor (WAYLAND_DISPLAY is not set)";
        return false;
    }
    registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, nullptr);
    if (wl_display_roundtrip(display) < 0)
        failure = "the Wayland compositor closed the connection";
    else if (!layerShell)
        failure = "the Wayland compositor offers no layer shell (zwlr_layer_shell_v1)";
    else if (!compositor || !shm)
        failure = "the Wayland compositor offers no surfaces in shared memory";
    else
        return true;
    disconnectWayland();
    return false;
}

void disconnectWayland()
{
    if (!display || opened)
        return;
    releaseGlobals();
    wl_display_disconnect(display);
    display = nullptr;
}

bool openWaylandDisplay(WaylandRole asked, int width, int height, void (*onEnd)(), std::string& failure)
{
    role = asked;
    frameWidth = width;
    frameHeight = height;
    runEnd.reset(onEnd);
    // Signals first: whoever started us may end us at any moment from here on.
    catchEndingSignals(onSignal);
    if (!connectWayland(failure))
        return false;
    opened = true;
    allocationReported = false;
    openWakePipe();
    // XRGB8888, the compositor's word order: blue in the lowest byte.
    _rgb_r_shift_32 = 16;
    _rgb_g_shift_32 = 8;
    _rgb_b_shift_32 = 0;
    _rgb_a_shift_32 = 24;
    ownFrame.assign(size_t(width) * size_t(height), 0);
    resetInput();
    for (const auto& output : outputs)
        if (!createSurfaces(*output, failure)) {
            closeWaylandDisplay();
            return false;
        }
    // The seat's devices, now that input is wanted, and the first configures.
    takeSeatDevices();
    if (wl_display_roundtrip(display) < 0 || wl_display_roundtrip(display) < 0) {
        failure = "the Wayland compositor closed the connection";
        closeWaylandDisplay();
        return false;
    }
    makeFrameScreen(reinterpret_cast<unsigned char*>(ownFrame.data()), size_t(width) * 4, width, height,
                    acquireScreen, releaseScreen);
    if (role == WaylandRole::fullScreen)
        install_keyboard_hooks(keyPressedHook, readKeyHook);
    return true;
}

void setWaylandEndNotice(void (*onEnd)())
{
    catchEndingSignals(onSignal);
    runEnd.setNotice(onEnd);
}

void setWaylandCaption(const std::vector<std::string>& lines)
{
    captionLines = lines;
}

void closeWaylandDisplay()
{
    destroyFrameScreen();
    if (role == WaylandRole::fullScreen && opened)
        install_keyboard_hooks(nullptr, nullptr);
    opened = false;
    if (display) {
        releaseGlobals();
        wl_display_flush(display);
        wl_display_disconnect(display);
        display = nullptr;
    }
    closeWakePipe();
    ownFrame = std::vector<uint32_t>();
    captionLines.clear();
    lead = nullptr;
    leadBuffer = nullptr;
    resetInput();
}

bool waylandSeen()
{
    if (!opened)
        return true;
    takeEvents(0);
    noticeRefusals();
    return anyOutputAsks();
}

void waitUntilWaylandSeen()
{
    while (opened && !runEnd.ended()) {
        // Input for the exit tests wakes us as much as a frame asked for.
        if (keyWaiting || mouse_b != 0 || mouse_x != 0 || mouse_y != 0 || anyOutputAsks())
            return;
        noticeRefusals();
        // Frames asked for and outputs that come wake us through the
        // connection; refusals are looked at again after a while.
        takeEvents(int(std::chrono::duration_cast<std::chrono::milliseconds>(refusalNotice).count()));
    }
}
