// The entry points that libFuzzer calls; FUZZ_TARGET names the target.

#include <cstddef>
#include <cstdint>

#include "fuzz/Target.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz::useFreshRunDir();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Fuzz::FUZZ_TARGET.run({reinterpret_cast<const char*>(data), size});
  return 0;
}
