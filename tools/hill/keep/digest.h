// hill/keep/digest.h - the digest that tells warriors' code apart and keeps
// tokens out of the store, and the tokens themselves.
#pragma once
#include <string>

namespace korvo::hill::keep {

// SHA-256 of the bytes, as 64 lower-case hexadecimal digits.
std::string sha256Hex(const std::string& bytes);

// 32 bytes from the kernel's random source as 64 hexadecimal digits; "" when
// the source cannot be read (the caller refuses the submission then).
std::string newToken();

}  // namespace korvo::hill::keep
