// sim/record.cpp - the handler table of recorded rounds: the same operand and
// opcode templates as every lane, with each write to the core logged.
#include "sim/record.h"

#include <utility>

#include "sim/logged.h"

namespace korvo::sim {

namespace {

struct LogWrite {
  static KORVO_INLINE void wrote(const Engine& engine, int32_t address) {
    WriteLog& writeLog = *engine.writeLog;
    if (writeLog.count < TURN_WRITES) writeLog.cells[writeLog.count++] = address;
  }
};

}  // namespace

constinit const std::array<Handler, HANDLER_COUNT> recordingHandlers =
    logged::table<LogWrite, 0>(std::make_index_sequence<256>{});

}  // namespace korvo::sim
