// The system log.
#include "platform/log.h"

#include <syslog.h>

void debugLog(const char* text)
{
    syslog(LOG_USER | LOG_DEBUG, "%s", text);
}
