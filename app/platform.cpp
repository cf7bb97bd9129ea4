/*
 * Asks Windows to keep the system and display awake; elsewhere reports false.
 */
#include "platform.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

bool keepSystemAwake()
{
#ifdef Q_OS_WIN
    return SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED) != 0;
#else
    return false;
#endif
}
