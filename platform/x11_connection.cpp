// The X connection: its error handlers and its loss.
#include "platform/x11_connection.h"

#include "platform/x11.h"

#include <atomic>

namespace {

int recordedError = 0;
std::atomic<bool> connectionLost{false};
void (*lostNotice)() = nullptr;
void (*errorNotice)(const XErrorEvent&) = nullptr;

// Records the code and hands the event on; nothing is printed.
int onXError(Display*, XErrorEvent* error)
{
    recordedError = error->error_code;
    if (errorNotice)
        errorNotice(*error);
    return 0;
}

void loseConnection()
{
    connectionLost.store(true);
    if (lostNotice)
        lostNotice();
}

int onIOError(Display*)
{
    // After this returns, Xlib calls the exit handler set in openXConnection rather than ending
    // the process.
    loseConnection();
    return 0;
}

// Returning instead of exiting leaves the run to end after its pass.
void onIOErrorExit(Display*, void*)
{
    loseConnection();
}

}  // namespace

Display* openXConnection(const std::string& name, void (*onLost)(), void (*onError)(const XErrorEvent&),
                         std::string& failure)
{
    // Reset before opening, so the lost flag and the last error describe this connection alone;
    // the error handlers are process-wide.
    connectionLost.store(false);
    recordedError = 0;
    lostNotice = onLost;
    errorNotice = onError;
    Display* display = openXDisplay(failure, name);
    if (!display)
        return nullptr;
    XSetErrorHandler(onXError);
    XSetIOErrorHandler(onIOError);
    XSetIOErrorExitHandler(display, onIOErrorExit, nullptr);
    return display;
}

bool connectionAlive()
{
    return !connectionLost.load();
}

int lastXError()
{
    return recordedError;
}

void clearXError()
{
    recordedError = 0;
}
