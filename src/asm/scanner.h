// asm/scanner.h - the one tokenizer every stage of the assembler reads source
// lines through, and the small string helpers that go with it.
#pragma once
#include <cstdint>

namespace korvo::assembler {

// The values are compared against by callers; 6 is never produced.
enum TokenKind : uint8_t {
  TOKEN_END = 0, TOKEN_MODE = 1, TOKEN_COMMA = 2, TOKEN_COMMENT = 3,
  TOKEN_DOT = 4, TOKEN_OPERATOR = 5, TOKEN_IDENT = 7, TOKEN_NUMBER = 8,
  TOKEN_CONCAT = 9, TOKEN_OTHER = 10,
};

inline constexpr char operatorChars[] = "()*/+-%!=";
inline constexpr int TEXT_LIMIT = 255;  // longest line, operand or expression text

// 7-bit classes only: a byte above 0x7F belongs to none of them.
bool isSpace(unsigned char c);
bool isDigit(unsigned char c);
bool isLetter(unsigned char c);
bool isIdentChar(unsigned char c);

// token must hold 256 bytes; pos is advanced past the token.
TokenKind scanToken(const char* line, uint8_t& pos, char* token);
uint8_t skipSpace(const char* line, uint8_t pos);
const char* findChar(const char* set, char c);
uint8_t charIndex(char c, const char* set);
uint8_t wordIndex(const char* word, const char* const* table);
void upcase(char* text);
char* dupText(const char* text);  // caller frees with delete[]
char* appendText(char* buffer, const char* text);

}  // namespace korvo::assembler
