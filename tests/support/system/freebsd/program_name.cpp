/*
 * Returns the program name that FreeBSD's getprogname() keeps for err(3).
 */
#include "support/system/program_name.h"

#include <stdlib.h>

const char* programName() { return getprogname(); }
