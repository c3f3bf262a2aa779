// sim/count_second.cpp - the counting handlers of opcode bytes 64-255.
// The whole counting table in one file takes about as long to compile as a
// lane of the quiet loop's; cut in two, each part compiles in half that.
#include <utility>

#include "sim/count.h"
#include "sim/count_step.h"

namespace korvo::sim {

constinit const std::array<Handler, HANDLER_COUNT> countingHandlersSecond =
    logged::table<MarkWritten, 64>(std::make_index_sequence<192>{});

}  // namespace korvo::sim
