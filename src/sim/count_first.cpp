// sim/count_first.cpp - the counting handlers of opcode bytes 0-63.
// The whole counting table in one file takes about as long to compile as a
// lane of the quiet loop's; cut in two, each part compiles in half that.
#include <utility>

#include "sim/count.h"
#include "sim/count_step.h"

namespace korvo::sim {

constinit const std::array<Handler, HANDLER_COUNT> countingHandlersFirst =
    logged::table<MarkWritten, 0>(std::make_index_sequence<64>{});

}  // namespace korvo::sim
