#pragma once
// Shared by the loader fuzz targets: a log counter and the checks every loader must pass.
//
// A rejected input must give one error that names its source and says where; a loader that logs
// must log that one error once. A broken rule aborts, so the fuzzer keeps the input.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/platform/Log.h"

namespace vorn::fuzz {

/// Counts error-level (and warning) records while alive; the console stays quiet.
class ErrorCounter : public LogSink {
public:
    ErrorCounter() { Log::AddSink(this); }
    ~ErrorCounter() override { Log::RemoveSink(this); }
    ErrorCounter(const ErrorCounter&) = delete;
    ErrorCounter& operator=(const ErrorCounter&) = delete;
    void Write(const LogRecord& record) override {
        if (record.level == LogLevel::Warning && ++warnings == 1) firstWarning = record.message;
        if (record.level < LogLevel::Error) return;
        if (++errors == 1) first = record.message;
    }
    int errors = 0;
    std::string first;
    int warnings = 0;
    std::string firstWarning;
};

[[noreturn]] inline void Broken(const char* rule, std::string_view detail) {
    std::fprintf(stderr, "fuzz: %s: %.*s\n", rule, static_cast<int>(detail.size()), detail.data());
    std::abort();
}

/// The error of a rejected input: names `source` and says more than that (the place and the problem).
inline void RequireNamedError(std::string_view error, std::string_view source) {
    if (error.empty()) Broken("a rejected input gave an empty error", source);
    if (error.find(source) == std::string_view::npos) Broken("the error does not name the file", error);
    if (error.size() < source.size() + 8) Broken("the error says nothing beyond the file", error);
}

/// A loader that logs its errors logged `logged` lines for one rejected input: exactly one.
inline void RequireLoggedOnce(const ErrorCounter& counter, std::string_view error) {
    if (counter.errors != 1)
        Broken(counter.errors == 0 ? "a rejection was not logged" : "a rejection was logged more than once",
               error);
}

/// The console stays quiet (the fuzzer prints its own lines); call once from LLVMFuzzerInitialize.
inline void QuietConsole() {
    Log::SetConsoleLevel(LogLevel::Off);
}

inline std::string_view Text(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

} // namespace vorn::fuzz
