// fuzz/common.h - what every fuzz target shares: a private scratch folder that
// is the working directory, so every file an input names stays inside it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace korvo::fuzz {

// Creates the scratch folder once, makes it the working directory, and points
// standard input at an empty file there. Returns its path.
const std::string& scratchDir();
// For LLVMFuzzerInitialize: turns the relative paths among libFuzzer's
// arguments (corpus folders, test files, artifact prefix, dictionary) into
// absolute ones, then enters the scratch folder, so that a target reproduces
// a finding given by a relative path.
void enterScratch(int* argc, char*** argv);
// Writes size bytes to name inside the scratch folder; returns the full path.
std::string writeScratch(const char* name, const uint8_t* data, size_t size);
// Standard input reads the given scratch file from its start.
void redirectStdin(const std::string& path);
// A file name that an input wrote must not leave the scratch folder: '/'
// becomes '_', so "../x" and "/etc/x" name entries of the folder itself.
std::string confined(const uint8_t* data, size_t size);
// FNV-1a over the input: settings drawn from it vary with every mutation
// without taking bytes away from the text itself.
uint32_t inputHash(const uint8_t* data, size_t size);

}  // namespace korvo::fuzz
