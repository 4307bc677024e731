#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

// A fuzz target is one function over the bytes of an input. Built for libFuzzer (each target
// its own program) it is the program's entry point; built into the replay test it registers
// under its name, so the committed corpora and past crashes run through the very same code.
namespace fuzzing {

using Target = void (*)(const uint8_t* data, size_t size);

std::map<std::string, Target>& targets();
bool registerTarget(const char* name, Target target);

}  // namespace fuzzing

#ifdef BRAMBLE_LIBFUZZER
#define BRAMBLE_FUZZ_ENTRY(name, fn)                                          \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { \
        fn(data, size);                                                       \
        return 0;                                                             \
    }
#else
#define BRAMBLE_FUZZ_ENTRY(name, fn)                                  \
    [[maybe_unused]] static const bool brambleFuzzRegistered_##name = \
        fuzzing::registerTarget(#name, fn);
#endif

#define BRAMBLE_FUZZ_TARGET(name)                                     \
    static void brambleFuzz_##name(const uint8_t* data, size_t size); \
    BRAMBLE_FUZZ_ENTRY(name, brambleFuzz_##name)                      \
    static void brambleFuzz_##name(const uint8_t* data, size_t size)
