// The main of a fuzz target built without libFuzzer (g++): it runs the target over the
// files named on the command line, or with "--random N" over N inputs from the target's
// own generator (seeded with N, so a run can be repeated).
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace base::testing {

template <typename Generate>
int run_fuzz_driver(int argc, char** argv, Generate generate) {
  auto run = [](const std::string& input) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  };
  if (argc == 3 && std::string(argv[1]) == "--random") {
    const unsigned long n = std::stoul(argv[2]);
    std::mt19937 rng(n);
    for (unsigned long i = 0; i < n; ++i) run(generate(rng));
    return 0;
  }
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    run(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  }
  return 0;
}

}  // namespace base::testing
