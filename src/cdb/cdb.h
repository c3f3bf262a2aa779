// cdb/cdb.h - the debugger as the engine meets it: a Debugger is the hook a
// watched battle calls when it stops.
#pragma once

#include "cdb/debugger.h"
