/*
 * Sends each log message to stderr, subject to a threshold, and to the attached sinks whatever its
 * level. One process-wide state, built on first use, keeps the threshold and the sink list under a
 * single mutex. A capture object attaches itself as a sink for its lifetime and stores copies of
 * the records for later queries.
 */
#include "engine/platform/Log.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vorn {
namespace {

// The match is exact and case-sensitive; an unset or unknown value gives Info.
LogLevel LevelFromEnvironment() {
    const char* value = std::getenv("VORN_LOG_LEVEL");
    if (!value) return LogLevel::Info;
    if (!std::strcmp(value, "debug")) return LogLevel::Debug;
    if (!std::strcmp(value, "warning")) return LogLevel::Warning;
    if (!std::strcmp(value, "error")) return LogLevel::Error;
    if (!std::strcmp(value, "off")) return LogLevel::Off;
    return LogLevel::Info;
}

struct LogState {
    std::mutex mutex;
    std::vector<LogSink*> sinks;
    LogLevel consoleLevel = LevelFromEnvironment();
};

// Built on the first call, so logging also works from constructors of other static objects; the
// environment is read then and not again.
LogState& State() {
    static LogState state;
    return state;
}

} // namespace

namespace Log {

const char* LevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    case LogLevel::Off: return "off";
    }
    return "?";
}

void Write(LogLevel level, std::string_view message) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    // The second test stops a message whose own level is Off from passing an Off threshold.
    if (level >= state.consoleLevel && state.consoleLevel != LogLevel::Off) {
        std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(message.size()), message.data());
    }
    if (state.sinks.empty()) return;
    LogRecord record{level, std::string(message)};
    // Sinks run with the mutex held, so a sink's Write must not call back into Log.
    for (LogSink* sink : state.sinks) sink->Write(record);
}

void AddSink(LogSink* sink) {
    std::lock_guard lock(State().mutex);
    State().sinks.push_back(sink);
}

void RemoveSink(LogSink* sink) {
    std::lock_guard lock(State().mutex);
    auto& sinks = State().sinks;
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
}

void SetConsoleLevel(LogLevel level) {
    std::lock_guard lock(State().mutex);
    State().consoleLevel = level;
}

LogLevel ConsoleLevel() {
    std::lock_guard lock(State().mutex);
    return State().consoleLevel;
}

} // namespace Log

LogCapture::LogCapture(bool silenceConsole) : silenced_(silenceConsole) {
    if (silenced_) {
        previousConsole_ = Log::ConsoleLevel();
        Log::SetConsoleLevel(LogLevel::Off);
    }
    Log::AddSink(this);
}

// Detaches first: RemoveSink waits for the log mutex, so once it returns no Write can be running
// on this object. Silencing captures must end in reverse order of creation, because each puts back
// the threshold it found.
LogCapture::~LogCapture() {
    Log::RemoveSink(this);
    if (silenced_) Log::SetConsoleLevel(previousConsole_);
}

// Called with the log's own mutex held; ours guards readers on other threads.
void LogCapture::Write(const LogRecord& record) {
    std::lock_guard lock(mutex_);
    records_.push_back(record);
}

std::vector<LogRecord> LogCapture::Records() const {
    std::lock_guard lock(mutex_);
    return records_;
}

int LogCapture::Count(std::string_view text, LogLevel level) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const LogRecord& r : records_) {
        if (level != LogLevel::Off && r.level != level) continue;
        if (r.message.find(text) != std::string::npos) ++n;
    }
    return n;
}

void LogCapture::Clear() {
    std::lock_guard lock(mutex_);
    records_.clear();
}

} // namespace vorn
