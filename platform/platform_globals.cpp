/*
 * Defines the path buffer the layers share.
 */
#include "platform/platform_globals.h"

// Holds at most 1023 characters plus the ending zero.
char TEMPORARY_DIRECTORY_FOR_FILES_SLEEP_PACK[1024] = "";
