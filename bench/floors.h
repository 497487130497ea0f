#pragma once
// The floors a benchmark compares with, measured in the same process.
#include <cstdint>

// Seconds per core clock cycle, from a chain of dependent adds (one cycle each) timed now:
// figures in cycles, whatever rate the time-stamp counter keeps.
double secondsPerCycle();

// The fingerprint's step `steps` times (a multiple of 4) on registers only: the same
// instructions in the same order and the same loop, with a register in place of the word
// read from memory.
std::uint32_t registerChain(std::uint32_t h, std::uint32_t w, std::int32_t steps);
