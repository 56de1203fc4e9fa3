#pragma once
// Engine log: plain lines with a level, written to stderr and to any attached sinks.
//
// - Thread-safe: the ad SDK's threads may log.
// - Tests attach a LogCapture (RAII) to assert on lines.
// - VORN_LOG_LEVEL=debug|info|warning|error|off sets the console threshold.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3, Off = 4 };

struct LogRecord {
    LogLevel level = LogLevel::Info;
    std::string message;
};

/// Receives every record at or above the sink's own threshold (all levels by default).
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Write(const LogRecord& record) = 0;
};

namespace Log {
void Write(LogLevel level, std::string_view message);
inline void Debug(std::string_view m) { Write(LogLevel::Debug, m); }
inline void Info(std::string_view m) { Write(LogLevel::Info, m); }
inline void Warning(std::string_view m) { Write(LogLevel::Warning, m); }
inline void Error(std::string_view m) { Write(LogLevel::Error, m); }

void AddSink(LogSink* sink);
void RemoveSink(LogSink* sink);
/// Threshold of the stderr console output (sinks always get everything).
void SetConsoleLevel(LogLevel level);
LogLevel ConsoleLevel();
const char* LevelName(LogLevel level);
} // namespace Log

/// Collects log records while alive. Optionally silences the console meanwhile.
class LogCapture : public LogSink {
public:
    explicit LogCapture(bool silenceConsole = true);
    ~LogCapture() override;
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    void Write(const LogRecord& record) override;

    /// Copies of the records so far (thread-safe).
    std::vector<LogRecord> Records() const;
    /// Number of records whose message contains `text` (at `level`, or any level when Off).
    int Count(std::string_view text, LogLevel level = LogLevel::Off) const;
    bool Contains(std::string_view text, LogLevel level = LogLevel::Off) const { return Count(text, level) > 0; }
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<LogRecord> records_;
    bool silenced_ = false;
    LogLevel previousConsole_ = LogLevel::Info;
};

} // namespace vorn
