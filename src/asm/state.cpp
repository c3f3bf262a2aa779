// asm/state.cpp - source lines, line lists and the symbol table.
#include "asm/state.h"

#include <cstring>

#include "asm/assembler.h"

namespace korvo::assembler {

// Owns the source lines, the two line lists and the symbol table. Symbols form a chain from newest
// to oldest, linked back through newer, while symbolIndex maps a name to the symbols that hold it.
// The chain owns the symbols and the index only points at them, so both have to change together:
// setNames adds to the index and removeSymbol clears it before the symbol is freed.
SourceLine::~SourceLine() {
  while (next) next = std::move(next->next);
}
// Unlinks one node at a time. Each is deleted with an empty next, so a long list does not recurse
// once per node.
LineNode::~LineNode() {
  while (next) next = std::move(next->next);
}
SymbolName::~SymbolName() {
  while (next) next = std::move(next->next);
}
Symbol::~Symbol() {
  while (next) next = std::move(next->next);
}

SourceLine* Assembler::newSourceLine(const char* text, uint32_t lineNumber) {
  auto line = std::make_unique<SourceLine>();
  line->text = text;
  line->lineNumber = lineNumber;
  line->next = std::move(asmState.sourceLines);
  asmState.sourceLines = std::move(line);
  return asmState.sourceLines.get();
}

LineNode* Assembler::appendLine(const char* text, SourceLine* source, int list) {
  auto node = std::make_unique<LineNode>();
  node->text = text;
  node->traceMark = asmState.traceState != 0 ? 1 : 0;
  node->source = source;
  LineList& target = asmState.lists[list];
  LineNode* raw = node.get();
  if (!target.head) {
    target.head = std::move(node);
  } else {
    // The list owns its nodes through head and next; tail is a plain pointer that makes appending
    // quick.
    target.tail->next = std::move(node);
  }
  target.tail = raw;
  return raw;
}

void Assembler::releaseSourceLines() { asmState.sourceLines.reset(); }

void freeLines(std::unique_ptr<LineNode>& list) { list.reset(); }

void Assembler::freeList(int list) {
  freeLines(asmState.lists[list].head);
  // tail would otherwise point at a freed node.
  asmState.lists[list].tail = nullptr;
}

Symbol* Assembler::newSymbol(int32_t kind) {
  auto symbol = std::make_unique<Symbol>();
  symbol->kind = kind;
  symbol->next = std::move(asmState.symbols);
  if (symbol->next) symbol->next->newer = symbol.get();
  asmState.symbols = std::move(symbol);
  return asmState.symbols.get();
}

// Expects a symbol without names, because names replaced here would stay in the index.
void Assembler::setNames(Symbol* symbol, std::unique_ptr<SymbolName> names) {
  symbol->names = std::move(names);
  // Entries are pushed newest first, so the newest holder of a name is the
  // last one in its index row as long as names are set right after the push.
  for (SymbolName* n = symbol->names.get(); n; n = n->next.get())
    asmState.symbolIndex[n->name].push_back(symbol);
}

std::unique_ptr<SymbolName> newSymbolName(const char* name, std::unique_ptr<SymbolName> next) {
  auto entry = std::make_unique<SymbolName>();
  entry->name = name;
  entry->next = std::move(next);
  return entry;
}

Symbol* Assembler::findSymbol(const char* name) {
  auto row = asmState.symbolIndex.find(name);
  if (row == asmState.symbolIndex.end() || row->second.empty()) return nullptr;
  return row->second.back();
}

void freeNames(std::unique_ptr<SymbolName>& list) { list.reset(); }

void Assembler::unindex(Symbol* symbol) {
  for (SymbolName* n = symbol->names.get(); n; n = n->next.get()) {
    auto row = asmState.symbolIndex.find(n->name);
    if (row == asmState.symbolIndex.end()) continue;
    std::vector<Symbol*>& holders = row->second;
    // One entry goes per name, searched from the newest end. A symbol that lists a name twice is
    // in the row twice and is removed twice.
    for (size_t i = holders.size(); i-- > 0;) {
      if (holders[i] == symbol) {
        holders.erase(holders.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
    }
    if (holders.empty()) asmState.symbolIndex.erase(row);
  }
}

void Assembler::removeSymbol(Symbol* symbol) {
  unindex(symbol);
  Symbol* newer = symbol->newer;
  // The owner is the head, or the next field of the newer neighbour.
  std::unique_ptr<Symbol>& owner = newer ? newer->next : asmState.symbols;
  std::unique_ptr<Symbol> taken = std::move(owner);
  // The older neighbour takes the symbol's place before taken is destroyed at the end of the
  // method. That frees the symbol alone, since its next is empty by then, and leaves the caller's
  // pointer invalid.
  owner = std::move(taken->next);
  if (owner) owner->newer = newer;
}

void Assembler::freeSymbols(Symbol* from, Symbol* stop) {
  while (from && from != stop) {
    // Read before removeSymbol frees the symbol. stop itself is kept, and a null stop removes
    // everything older as well.
    Symbol* older = from->next.get();
    removeSymbol(from);
    from = older;
  }
}

void Assembler::releaseSymbolTable() {
  freeList(RAW_LINES);
  freeList(EXPANDED_LINES);
  asmState.symbols.reset();
  asmState.symbolIndex.clear();
  freeNames(asmState.pendingLabels);
  asmState.pendingCount = 0;
}

void stripComment(char* text) {
  char* semicolon = std::strchr(text, ';');
  if (semicolon) *semicolon = 0;
}

// Gives the waiting labels one shared symbol whose value is the current instrCounter, so callers
// must run it before they advance the counter.
void Assembler::attachPendingLabels() {
  if (!asmState.pendingLabels) return;
  Symbol* label = newSymbol(SYMBOL_LABEL);
  label->value = asmState.instrCounter;
  setNames(label, std::move(asmState.pendingLabels));
  asmState.pendingCount = 0;
}

}  // namespace korvo::assembler
