#ifndef VOLTARYX_APPLOG_H
#define VOLTARYX_APPLOG_H

#include <QLoggingCategory>

// Diagnostics of the windows and the start; debug lines off unless asked for.
Q_DECLARE_LOGGING_CATEGORY(lcApp)

#endif
