#include "platform/log.h"

#include <syslog.h>

void plat_debugLog(const char* text)
{
    syslog(LOG_USER | LOG_DEBUG, "%s", text);
}
