/*
 * Defines the service log category, enabled from info level up.
 */
#include "servicelog.h"

Q_LOGGING_CATEGORY(lcService, "voltaryx.service", QtInfoMsg)
