// messages/output.h - the two streams every text goes to. The program writes to
// stdout and stderr; a library call points them, for its own thread only, at
// buffers it hands back as values, so that nothing reaches the real streams.
#pragma once
#include <cstdio>

namespace korvo::io {

struct Streams {
  std::FILE* out = nullptr;  // nullptr: stdout
  std::FILE* err = nullptr;  // nullptr: stderr
};
inline thread_local Streams streams;

inline std::FILE* out() { return streams.out != nullptr ? streams.out : stdout; }
inline std::FILE* err() { return streams.err != nullptr ? streams.err : stderr; }

}  // namespace korvo::io
