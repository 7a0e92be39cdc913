// The entry libFuzzer and the corpus replay call, the same for every target.

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  km52t::fuzz::Input in(data, size);
  km52t::fuzz::Run(in);
  return 0;
}
