#include "support/program/sanitizer_build.h"

#include <utility>

#include "support/program/run_program.h"

// GCC links a sanitizer's runtime as a shared library, which the binary then
// needs; clang links it into the binary, which then exports the runtime's
// entry points. Either shows in the dynamic section or the dynamic symbols.
std::string sanitizerRuntimeOf(const std::string& binary) {
    const ProgramResult dynamic =
        runProgram("/usr/bin/env", {"readelf", "--wide", "--dynamic", "--dyn-syms", binary});
    const std::pair<const char*, const char*> runtimes[] = {{"libasan", " __asan_init"},
                                                            {"libtsan", " __tsan_init"},
                                                            {"libubsan", " __ubsan_handle_"},
                                                            {"liblsan", " __lsan_init"},
                                                            {"libmsan", " __msan_init"}};
    for (const auto& [runtime, entry] : runtimes)
        if (dynamic.out.find(std::string("[") + runtime) != std::string::npos ||
            dynamic.out.find(entry) != std::string::npos)
            return runtime;
    return "";
}
