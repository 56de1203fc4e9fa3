#pragma once
// A short message over the game, shown only on phones (real or pretended with VORN_PLATFORM).
//
// - Desktop: Show() does nothing at all.
// - Phone: the toast goes to every attached sink (AdPlaceholder draws it in the running world; tests
//   capture them) and to the log at info level.
// - Thread-safe: Show() may be called from any thread; sinks are called on the caller's thread.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

struct ToastMessage {
    std::string text;
    bool isLong = false;  ///< false = short duration
    double seconds = 2.0; ///< how long it stays: 2 s short, 3.5 s long
};

/// Receives every toast shown on a phone.
class ToastSink {
public:
    virtual ~ToastSink() = default;
    virtual void Show(const ToastMessage& toast) = 0;
};

struct PhoneToast {
    PhoneToast() = delete;

    static constexpr double kShortSeconds = 2.0; ///< duration of a short toast
    static constexpr double kLongSeconds = 3.5;  ///< duration of a long toast

    /// Shows `text` for the short or the long duration; phones only (see above).
    static void Show(std::string_view text, bool isLong);

    static void AddSink(ToastSink* sink);
    static void RemoveSink(ToastSink* sink);
};

/// Collects the toasts shown while alive (tests).
class ToastCapture : public ToastSink {
public:
    ToastCapture();
    ~ToastCapture() override;
    ToastCapture(const ToastCapture&) = delete;
    ToastCapture& operator=(const ToastCapture&) = delete;

    void Show(const ToastMessage& toast) override;

    /// Copies of the toasts so far.
    std::vector<ToastMessage> Toasts() const;
    /// Number of toasts whose text is exactly `text`.
    int Count(std::string_view text) const;

private:
    mutable std::mutex mutex_;
    std::vector<ToastMessage> toasts_;
};

} // namespace vorn
