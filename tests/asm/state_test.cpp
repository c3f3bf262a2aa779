// tests/asm/state_test.cpp - line lists, the symbol table and their release.
#include "asm/state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asm_fixture.h"

using namespace korvo::assembler;

namespace {

// Exercises the assembler's global asmState: the line lists, the chain of source lines, the symbol
// table and the labels waiting for an instruction. The functions under test take no state
// argument, so the fixture puts a fresh AsmState in place before and after each test to keep one
// from seeing another's entries. A symbol goes in with newSymbol and can be found once setNames
// has given it a chain of names. The forward links own the next entry, while newer is a plain
// pointer back, so unlinking has to mend both directions.
class StateTest : public korvo::assembler::testing::AsmTest {
 protected:
  void SetUp() override { asmState = AsmState{}; }
  void TearDown() override { asmState = AsmState{}; }
};

std::vector<std::string> texts(const LineNode* node) {
  std::vector<std::string> all;
  for (; node; node = node->next.get()) all.push_back(node->text);
  return all;
}

TEST_F(StateTest, AppendKeepsOrderTailAndTraceMarks) {
  SourceLine* shared = newSourceLine("mov 0, 1", 3);
  const uint8_t states[] = {0, 1, 2, 3};
  const char* lines[] = {"a", "b", "c", "d"};
  for (int i = 0; i < 4; ++i) {
    // The mark keeps only whether the state is nonzero: states 0, 1, 2, 3 give marks 0, 1, 1, 1.
    asmState.traceState = states[i];
    appendLine(lines[i], shared, EXPANDED_LINES);
  }
  const LineList& list = asmState.lists[EXPANDED_LINES];
  EXPECT_EQ(texts(list.head.get()), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(list.tail->text, "d");
  std::vector<int> marks;
  for (const LineNode* n = list.head.get(); n; n = n->next.get()) {
    marks.push_back(n->traceMark);
    EXPECT_EQ(n->source, shared);  // one physical line behind several nodes
  }
  EXPECT_EQ(marks, (std::vector<int>{0, 1, 1, 1}));
  EXPECT_EQ(asmState.lists[RAW_LINES].head, nullptr);
  // The tail has to be cleared with the head, or a later append would link onto a freed node.
  freeList(EXPANDED_LINES);
  EXPECT_EQ(asmState.lists[EXPANDED_LINES].head, nullptr);
  EXPECT_EQ(asmState.lists[EXPANDED_LINES].tail, nullptr);
}

TEST_F(StateTest, SourceLinesChainNewestFirst) {
  newSourceLine("one", 1);
  newSourceLine("two", 70000);  // wider than 16 bits
  ASSERT_NE(asmState.sourceLines, nullptr);
  EXPECT_EQ(asmState.sourceLines->text, "two");
  EXPECT_EQ(asmState.sourceLines->lineNumber, 70000u);
  EXPECT_EQ(asmState.sourceLines->next->text, "one");
  releaseSourceLines();
  EXPECT_EQ(asmState.sourceLines, nullptr);
}

TEST_F(StateTest, LongChainsAreReleasedWithoutDeepRecursion) {
  // Chains of owning pointers destroy themselves recursively by default, one level per node. At
  // 300000 nodes that could exhaust the stack, so the release has to take the entries off in a
  // loop.
  for (int i = 0; i < 300000; ++i) {
    SourceLine* s = newSourceLine("x", uint32_t(i));
    appendLine("x", s, RAW_LINES);
    Symbol* label = newSymbol(SYMBOL_LABEL);
    std::string name = "l";
    name += std::to_string(i);
    setNames(label, newSymbolName(name.c_str(), nullptr));
  }
  // This also empties the line lists, whose nodes point at source lines, so it goes before those
  // are released.
  releaseSymbolTable();
  releaseSourceLines();
  EXPECT_EQ(asmState.symbols, nullptr);
  EXPECT_EQ(findSymbol("l7"), nullptr);
}

TEST_F(StateTest, FindSymbolNewestFirstCaseSensitiveAndGroups) {
  Symbol* older = newSymbol(SYMBOL_LABEL);
  // The second argument is the rest of the chain, so this one symbol answers to both "start" and
  // "Loop".
  setNames(older, newSymbolName("start", newSymbolName("Loop", nullptr)));
  older->value = 1;
  Symbol* newer = newSymbol(SYMBOL_TEXT);
  setNames(newer, newSymbolName("loop", newSymbolName("start", nullptr)));
  struct Case {
    const char* name;
    Symbol* found;
  };
  // "start" names both symbols and the newer one hides the older. "Loop" and "loop" stay apart by
  // case, and the prefix "star" finds nothing.
  const Case cases[] = {
      {"start", newer}, {"Loop", older}, {"loop", newer}, {"LOOP", nullptr}, {"star", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(findSymbol(c.name), c.found);
  }
  // Unlinking the newer entry uncovers the older one again.
  removeSymbol(newer);
  EXPECT_EQ(findSymbol("start"), older);
  EXPECT_EQ(findSymbol("loop"), nullptr);
  // With the newer entry gone, the older one is the head and must no longer point back to it.
  EXPECT_EQ(asmState.symbols.get(), older);
  EXPECT_EQ(older->newer, nullptr);
}

TEST_F(StateTest, RemovingFromTheMiddleKeepsTheListLinked) {
  Symbol* a = newSymbol(SYMBOL_LABEL);
  setNames(a, newSymbolName("a", nullptr));
  Symbol* b = newSymbol(SYMBOL_COUNTER);
  setNames(b, newSymbolName("b", nullptr));
  Symbol* c = newSymbol(SYMBOL_LABEL);
  setNames(c, newSymbolName("c", nullptr));
  // The list runs c, b, a. Taking out b must join c and a both ways: c->next becomes a, and
  // a->newer becomes c.
  removeSymbol(b);
  EXPECT_EQ(asmState.symbols.get(), c);
  EXPECT_EQ(c->next.get(), a);
  EXPECT_EQ(a->newer, c);
  // The second argument is where freeing stops and is itself kept: c goes, a stays as the new
  // head.
  freeSymbols(asmState.symbols.get(), a);
  EXPECT_EQ(asmState.symbols.get(), a);
  EXPECT_EQ(findSymbol("c"), nullptr);
  EXPECT_EQ(findSymbol("a"), a);
}

TEST_F(StateTest, ReleaseEmptiesTableListsAndPendingLabels) {
  setNames(newSymbol(SYMBOL_LABEL), newSymbolName("x", nullptr));
  asmState.pendingLabels = newSymbolName("p", nullptr);
  asmState.pendingCount = 1;
  appendLine("mov 0, 1", nullptr, RAW_LINES);
  appendLine("MOV 0,1", nullptr, EXPANDED_LINES);
  releaseSymbolTable();
  EXPECT_EQ(findSymbol("x"), nullptr);
  EXPECT_EQ(asmState.pendingLabels, nullptr);
  EXPECT_EQ(asmState.pendingCount, 0);
  EXPECT_EQ(asmState.lists[RAW_LINES].head, nullptr);
  EXPECT_EQ(asmState.lists[EXPANDED_LINES].head, nullptr);
}

TEST_F(StateTest, PendingLabelsBecomeOneGroup) {
  asmState.pendingLabels = newSymbolName("b", newSymbolName("a", nullptr));
  // The count is kept apart from the chain, so the test sets it to match the two names by hand.
  asmState.pendingCount = 2;
  asmState.instrCounter = 4;
  // Both names end up on a single label symbol whose value is the current instruction counter,
  // here 4, and the pending count returns to 0.
  attachPendingLabels();
  Symbol* s = findSymbol("a");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s, findSymbol("b"));
  EXPECT_EQ(s->kind, SYMBOL_LABEL);
  EXPECT_EQ(s->value, 4);
  EXPECT_EQ(asmState.pendingCount, 0);
}

TEST(StripComment, CutsAtTheFirstSemicolon) {
  // The text is a writable array because the cut is made in place. The blank before the semicolon
  // stays.
  char a[] = "mov 0, 1 ; copy ; more";
  stripComment(a);
  EXPECT_STREQ(a, "mov 0, 1 ");
  char b[] = "dat 0";
  stripComment(b);
  EXPECT_STREQ(b, "dat 0");
}

}  // namespace
