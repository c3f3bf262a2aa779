// sim/listing.cpp - the text of one cell and the listing of a freshly
// assembled warrior; scripts and the debugger's users read these columns.
#include "sim/listing.h"

#include <cstddef>
#include <cstdio>

#include "messages/messages.h"
#include "messages/output.h"
#include "sim/simulate.h"

namespace korvo::sim {

namespace {

// Numbers above half the core read better as the negative offsets they are.
int32_t shown(int32_t value, const Settings& options) {
  const int32_t cs = options.CORESIZE;
  return value > cs / 2 ? value - cs : value;
}

// A cell edited into an undefined code still gets a readable text: an
// opcode without a row has an empty name, and a bad mode shows as '?'.
// The extended words serve every run: cells with their codes exist only when
// the extension was on.
char modeChar(uint8_t mode) { return mode < 8 ? extModeChars[mode] : '?'; }

// The widest cell text is 38 characters (two 11-character numbers); the
// narrower buffer lets coreLine prove that its line always fits.
constexpr int CELL_TEXT = 64;

char* formatCell(const Instruction& cell, char* buffer, std::size_t size, bool listing,
                 const Settings& options) {
  if (!listing && cell == fillInstruction) {
    buffer[0] = '\0';
    return buffer;
  }
  const bool icws88 = options.icws88 != 0;
  std::snprintf(buffer, size, msg::sim::instructionFormat, opcodeName(cell.opcode / 8),
                icws88 ? ' ' : '.', icws88 ? "  " : modifierNames[cell.opcode % 8],
                modeChar(cell.aMode), shown(cell.aValue, options), modeChar(cell.bMode),
                shown(cell.bValue, options), cell.flags != 0 ? "T" : "");
  return buffer;
}

}  // namespace

char* instructionText(const Instruction& cell, char* buffer, bool listing, const Settings& options) {
  return formatCell(cell, buffer, TEXT_BUFFER, listing, options);
}

char* coreLine(const SimState& simState, int32_t address, char* buffer, const Settings& options) {
  char text[CELL_TEXT];
  formatCell(simState.core[address], text, sizeof text, false, options);
  std::snprintf(buffer, TEXT_BUFFER, msg::sim::coreLineFormat, address, text);
  return buffer;
}

void listWarrior(const Instruction* instructions, int32_t codeLength, int32_t offset,
                 const Settings& options) {
  const bool icws88 = options.icws88 != 0;
  const bool startInside = 0 <= offset && offset < codeLength;
  if (!icws88 && startInside) std::fprintf(io::out(), msg::sim::listingStartLine, "", msg::sim::listingOrg, "", msg::sim::listingStart);
  char text[TEXT_BUFFER];
  for (int32_t i = 0; i < codeLength; ++i)
    std::fprintf(io::out(), msg::sim::listingLine, i == offset ? msg::sim::listingStart : "", instructionText(instructions[i], text, true, options));
  if (icws88 && startInside) std::fprintf(io::out(), msg::sim::listingStartLine, "", msg::sim::listingEnd, "", msg::sim::listingStart);
}

}  // namespace korvo::sim
