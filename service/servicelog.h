#ifndef VOLTARYX_SERVICELOG_H
#define VOLTARYX_SERVICELOG_H

#include <QLoggingCategory>

// Diagnostics of the service windows; debug lines off unless asked for.
Q_DECLARE_LOGGING_CATEGORY(lcService)

#endif
