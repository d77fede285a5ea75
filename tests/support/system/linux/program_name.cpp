/*
 * Returns glibc's program_invocation_short_name, the name err(3) puts before its messages.
 */
#include "support/system/program_name.h"

#include <errno.h>

const char* programName() { return program_invocation_short_name; }
