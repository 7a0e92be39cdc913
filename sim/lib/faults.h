#pragma once
// Faults a simulated module shows on demand. Tests name them from here.
//
// A baud-rate mismatch needs no fault: give the module another rate than the
// port's, and every byte it hears is garbage.

#include <cstddef>
#include <cstdint>

namespace sim {

enum class Fault {
  None,
  NoAnswer,         // requests it would answer are ignored and not carried out
  CorruptByte,      // one byte of each answer is altered
  LateAnswer,       // answers start lateUs after the request
  SplitAnswer,      // answers come in two parts with a pause between them
  NoiseBurst,       // noise bytes run straight into the front of each answer
  ExceptionAnswer,  // MODBUS requests get an exception answer and are not carried out;
                    // the other protocols have none and answer as usual
};

const char* FaultName(Fault f);

struct FaultSettings {
  std::size_t corruptIndex = 2;     // byte that CorruptByte alters; the last one when beyond
  std::uint8_t corruptMask = 0x01;  // XORed into that byte
  std::int64_t lateUs = 600000;     // past the windows' 500 ms answer time-out
  std::size_t splitAt = 0;          // bytes in the first part; 0: half the answer
  std::int64_t splitPauseUs = 0;    // 0: twice the program's frame gap at the module's rate
  std::size_t noiseLength = 16;
  std::uint8_t exceptionCode = 0x04;  // server device failure
};

// setFault(f, kEveryAnswer) keeps the fault until it is changed.
inline constexpr int kEveryAnswer = -1;

}  // namespace sim
