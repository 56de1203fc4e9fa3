// Parsing input scripts (format in ScriptedInput.h).

#include "engine/input/ScriptedInput.h"
#include "engine/input/detail/Text.h"
#include "engine/platform/Number.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

namespace vorn {
namespace {

using detail::Concat;

using Event = ScriptedInputDevice::Event;
using Kind = Event::Kind;

// A row of the table that Line checks argument counts against. argCount holds the required
// arguments only, so a line may carry from argCount to argCount + optionalArgs of them.
struct Verb {
    std::string_view name;
    int argCount;
    std::string_view usage;
    int optionalArgs = 0; ///< trailing arguments that may be left out
};

// Build compares against these same strings and reads its arguments by position, relying on the
// counts given here. A new verb needs a row, a branch in Build and a place in the unknown-verb
// message; Build's final else turns a verb without a branch into a quit.
constexpr Verb kVerbs[] = {
    {"press", 1, "KEY"},         {"release", 1, "KEY"},        {"tap", 1, "KEY"},
    {"hold", 2, "KEY LENGTH"},   {"mouse", 2, "X Y"},          {"look", 2, "DX DY [LENGTH]", 1},
    {"wheel", 1, "N"},           {"gamepad", 2, "AXIS VALUE"}, {"touch_down", 3, "ID X Y"},
    {"touch_move", 3, "ID X Y"}, {"touch_up", 1, "ID"},        {"quit", 0, ""},
};

// Carriage returns count as blanks, so scripts with CRLF line ends parse like those with LF. The
// tokens are views into the line and last only as long as the script text.
std::vector<std::string_view> Tokens(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            ++i;
        // Trailing blanks leave start at the end of the line; this test keeps them from adding an
        // empty token.
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// std::from_chars stops at the first character it cannot use, so the comparison with the end is
// what rejects "12x". A number too large for int sets ec and also gives nullopt.
std::optional<int> ParseInt(std::string_view text) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

/// "1.25s" -> 1.25; nullopt for anything else (no suffix, negative, not finite).
std::optional<double> ParseSeconds(std::string_view text) {
    if (text.size() < 2 || text.back() != 's') return std::nullopt;
    text.remove_suffix(1);
    double value = 0.0;
    const auto [end, ec] = FromChars(text.data(), text.data() + text.size(), value);
    // NaN < 0.0 is false, so the sign test alone would let NaN through.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value < 0.0)
        return std::nullopt;
    return value;
}

// Looks at the suffix only: "abcs" counts as a time here and is refused later by ParseSeconds, so
// the error speaks of seconds and not of frames.
bool LooksLikeSeconds(std::string_view text) {
    return !text.empty() && text.back() == 's';
}

std::optional<float> ParseFloat(std::string_view text) {
    float value = 0.0f;
    const auto [end, ec] = FromChars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

/// Parses one script; tracks fingers so that touch mistakes are found when loading, not when playing.
class Parser {
public:
    explicit Parser(std::string_view source) : source_(source) {}

    // Takes one line through comment removal, splitting, stamp, order check, verb lookup and
    // argument count, then hands it to Build. Returns "" on success and for a line with nothing on
    // it. Lines must come in file order, since each is checked against the clock, last stamp and
    // finger lists left by those before it.
    std::string Line(int lineNumber, std::string_view line) {
        line_ = lineNumber;
        // The cut comes before splitting, so a # ends the line even inside a word: "5 tap A#x"
        // reads as "5 tap A".
        if (const auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        const auto tokens = Tokens(line);
        if (tokens.empty()) return {};
        if (tokens.size() < 2) return Error({"expected \"<when> <verb> <args...>\""});

        Stamp stamp;
        if (std::string error = ParseStamp(tokens[0], stamp); !error.empty()) return error;
        // Equal stamps pass, so several lines can play in one poll. The first line cannot fail
        // here, because last_.key starts at 0 and ParseStamp refuses negative stamps.
        if (stamp.key < last_.key) {
            return Error({stamp.seconds ? "time " : "frame ", Text(stamp), " comes after ",
                          stamp.seconds ? "" : "frame ", Text(last_), "; events must be in ",
                          stamp.seconds ? "time" : "frame", " order"});
        }
        last_ = stamp;
        // Frees the slots of fingers that finished ending before this stamp. The comparison is
        // strict because a finger is still busy at `until` itself: with until = 6 it blocks a
        // touch_down at frame 6 and is gone at frame 7.
        std::erase_if(lifted_, [&](const FingerSlot& f) { return f.until < last_.key; });

        const Verb* verb = nullptr;
        for (const Verb& v : kVerbs) {
            if (v.name == tokens[1]) verb = &v;
        }
        if (!verb) {
            return Error(
                {"unknown verb \"", tokens[1],
                 "\" (press, release, tap, hold, mouse, look, wheel, gamepad, touch_down, touch_move, "
                 "touch_up, quit)"});
        }
        // At least two tokens exist by now, so args is not negative. For look the accepted range
        // is 2 to 3, for mouse exactly 2.
        const int args = static_cast<int>(tokens.size()) - 2;
        if (args < verb->argCount || args > verb->argCount + verb->optionalArgs) {
            const std::string count = verb->optionalArgs == 0
                                          ? std::to_string(verb->argCount)
                                          : Concat({std::to_string(verb->argCount), " or ",
                                                    std::to_string(verb->argCount + verb->optionalArgs)});
            return Error({"\"", verb->name, "\" takes ", count, " argument(s) (", verb->name,
                          verb->usage.empty() ? "" : " ", verb->usage, "), got ", std::to_string(args)});
        }
        return Build(stamp, verb->name, std::vector<std::string_view>(tokens.begin() + 2, tokens.end()));
    }

    // Moves the events out, so it is meant to be called once, after the last line.
    std::vector<Event> Take() {
        // A tap or hold adds a release at a later stamp; a stable sort keeps file order within a stamp.
        std::stable_sort(events_.begin(), events_.end(), [](const Event& a, const Event& b) {
            // One script uses one clock, so both events are compared by the same field. For
            // example, "5 hold W 10" followed by "8 press A" stores frames 5, 15, 8, which sort to
            // 5, 8, 15.
            return a.time >= 0.0 ? a.time < b.time : a.frame < b.frame;
        });
        return std::move(events_);
    }

private:
    /// When a line plays: a frame number or seconds; `key` orders both.
    struct Stamp {
        bool seconds = false;
        int frame = 0;
        double key = 0.0;
    };

    static std::string Text(const Stamp& stamp) {
        if (!stamp.seconds) return std::to_string(stamp.frame);
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%gs", stamp.key);
        return buffer;
    }

    // Sets `key` for either clock, so stamps can be compared without asking which one is in use;
    // `frame` stays 0 for a time.
    std::string ParseStamp(std::string_view text, Stamp& out) {
        out.seconds = LooksLikeSeconds(text);
        if (out.seconds) {
            const auto time = ParseSeconds(text);
            if (!time) return Error({"time \"", text, "\" is not a number of seconds >= 0 such as 1.25s"});
            out.key = *time;
        } else {
            const auto frame = ParseInt(text);
            if (!frame || *frame < 0) {
                return Error({"frame \"", text, "\" is not a whole number >= 0 nor a time such as 1.25s"});
            }
            out.frame = *frame;
            out.key = *frame;
        }
        // Line numbers start at 1, which leaves 0 free to mean that no stamp was read yet. The
        // first valid stamp fixes the clock for the whole script.
        if (clockLine_ == 0) {
            clockLine_ = line_;
            seconds_ = out.seconds;
        } else if (out.seconds != seconds_) {
            return Error({"\"", text, "\" is ", out.seconds ? "a time" : "a frame",
                          " but this script counts ", seconds_ ? "seconds" : "frames", " (line ",
                          std::to_string(clockLine_), "); one script uses one clock"});
        }
        return {};
    }

    // The pieces may view temporaries such as a std::to_string result; these live until the
    // calling expression ends, by which time the message has been built.
    std::string Error(std::initializer_list<std::string_view> problem) const {
        return Concat({source_, ":", std::to_string(line_), ": ", Concat(problem)});
    }

    // Key, Number, Length and Finger share one convention: "" means success with the output
    // written, and on an error the output is left as it was.
    std::string Key(std::string_view text, KeyCode& out) const {
        const auto key = KeyFromName(text);
        if (!key) return Error({"unknown key \"", text, "\""});
        out = *key;
        return {};
    }

    std::string Number(std::string_view text, float& out) const {
        const auto value = ParseFloat(text);
        if (!value) return Error({"\"", text, "\" is not a number"});
        out = *value;
        return {};
    }

    /// A LENGTH argument: sets `end`'s stamp to `at` + LENGTH (frames or seconds, as the script counts).
    std::string Length(const Stamp& at, std::string_view verb, std::string_view text, Event& end) const {
        // Only the field of the script's own clock changes: 0.5s with length 0.3s gives time 0.8,
        // frame 10 with length 5 gives frame 15.
        if (at.seconds) {
            const auto length = ParseSeconds(text);
            if (!length || *length <= 0.0) {
                return Error({verb, " length \"", text, "\" is not a time in seconds > 0 such as 0.3s"});
            }
            end.time = at.key + *length;
            return {};
        }
        if (LooksLikeSeconds(text))
            return Error({verb, " length \"", text, "\" is in seconds but this script counts frames"});
        const auto n = ParseInt(text);
        if (!n || *n < 1) return Error({verb, " length \"", text, "\" is not a whole number >= 1"});
        // at.frame is never negative, so this subtraction cannot overflow, whereas testing the
        // finished sum would come too late.
        if (*n > std::numeric_limits<int>::max() - at.frame) return Error({verb, " length is too large"});
        end.frame = at.frame + *n;
        return {};
    }

    std::string Finger(std::string_view text, int& out) const {
        const auto id = ParseInt(text);
        if (!id || *id < 0) return Error({"finger id \"", text, "\" is not a whole number >= 0"});
        out = *id;
        return {};
    }

    /// A finger in the device's list: for a down finger `since` is when it went down; for a lifted one,
    /// `until` is the last stamp at which it still occupies a slot (its Ended poll).
    struct FingerSlot {
        int id;
        double since;
        double until;
    };

    // The result points into the list, so it must not be used after that list has been changed.
    static const FingerSlot* Find(const std::vector<FingerSlot>& list, int id) {
        const auto it =
            std::find_if(list.begin(), list.end(), [&](const FingerSlot& f) { return f.id == id; });
        return it == list.end() ? nullptr : &*it;
    }
    bool IsDown(int id) const { return Find(down_, id) != nullptr; }

    // Turns a line into one event, or two for tap and hold. Line has already checked the argument
    // count, so the indexes into `a` are valid. An error may leave events or finger lists half
    // updated, which does no harm because ParseInputScript stops at the first error and drops the
    // parser.
    std::string Build(const Stamp& at, std::string_view verb, const std::vector<std::string_view>& a) {
        Event e;
        e.frame = at.frame;
        // In a frame script `time` keeps its -1, which marks the event as stamped by frame for the
        // sort and for playback.
        if (at.seconds) e.time = at.key;
        std::string error;
        if (verb == "press" || verb == "release" || verb == "tap" || verb == "hold") {
            if (!(error = Key(a[0], e.key)).empty()) return error;
            e.kind = verb == "release" ? Kind::Release : Kind::Press;
            // The press is stored before the length of a hold is checked; if that fails, the lone
            // press is never taken out of the parser.
            events_.push_back(e);
            if (verb == "press" || verb == "release") return {};
            Event up = e;
            up.kind = Kind::Release;
            if (verb == "hold") {
                if (!(error = Length(at, "hold", a[1], up)).empty()) return error;
            } else if (!at.seconds) {
                // A tap at frame 7 is released at frame 8, the same as a hold of length 1.
                up.frame = at.frame + 1;
            }
            // In seconds a tap releases at its own stamp and a short hold may fall in its press's poll:
            // the release then waits one poll, so the key is down in at least one poll.
            up.afterPress = at.seconds;
            events_.push_back(up);
            return {};
        }
        if (verb == "mouse" || verb == "look") {
            e.kind = verb == "mouse" ? Kind::Mouse : Kind::Look;
            if (!(error = Number(a[0], e.value.x)).empty()) return error;
            if (!(error = Number(a[1], e.value.y)).empty()) return error;
            // Only look accepts a third argument. The copy lends Length a stamp to fill, while `e`
            // keeps its start: "10 look 4 0 5" gives frame 10 and endFrame 15, the first poll
            // without the motion.
            if (a.size() == 3) {
                Event end = e;
                if (!(error = Length(at, "look", a[2], end)).empty()) return error;
                e.kind = Kind::SteadyLook;
                e.endFrame = end.frame;
                e.endTime = end.time;
            }
        } else if (verb == "wheel") {
            e.kind = Kind::Wheel;
            // The notches travel in x, which Apply passes to Scroll as the vertical amount.
            if (!(error = Number(a[0], e.value.x)).empty()) return error;
        } else if (verb == "gamepad") {
            e.kind = Kind::Gamepad;
            const auto axis = GamepadAxisFromName(a[0]);
            if (!axis) {
                return Error({"unknown gamepad axis \"", a[0],
                              "\" (LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger)"});
            }
            e.axis = *axis;
            if (!(error = Number(a[1], e.value.x)).empty()) return error;
            const bool trigger = e.axis == GamepadAxis::LeftTrigger || e.axis == GamepadAxis::RightTrigger;
            // A script value out of range is an error, while SetGamepadAxis clamps, so a mistake
            // in a script is reported instead of being altered.
            if (e.value.x < (trigger ? 0.0f : -1.0f) || e.value.x > 1.0f) {
                return Error({"gamepad value ", a[1], " is outside ", trigger ? "0..1" : "-1..1"});
            }
        } else if (verb == "touch_down" || verb == "touch_move") {
            e.kind = verb == "touch_down" ? Kind::TouchDown : Kind::TouchMove;
            if (!(error = Finger(a[0], e.fingerId)).empty()) return error;
            if (!(error = Number(a[1], e.value.x)).empty()) return error;
            if (!(error = Number(a[2], e.value.y)).empty()) return error;
            if (e.kind == Kind::TouchDown) {
                if (IsDown(e.fingerId)) return Error({"finger ", a[0], " is already down"});
                if (const FingerSlot* f = Find(lifted_, e.fingerId)) {
                    if (at.seconds) {
                        // Copies the stamp so that Text still prints it in seconds, with the key
                        // replaced by the end of the busy span.
                        Stamp until = at;
                        until.key = f->until;
                        return Error(
                            {"finger ", a[0], " is still ending; put it down again after ", Text(until)});
                    }
                    return Error({"finger ", a[0], " is still ending; put it down again from frame ",
                                  std::to_string(static_cast<int>(f->until) + 1)});
                }
                // Lifted fingers count too, because they hold a slot until their ending has been
                // polled; Line has already removed those that are past it.
                if (static_cast<int>(down_.size() + lifted_.size()) >= kMaxTouches) {
                    return Error({"more than ", std::to_string(kMaxTouches), " fingers down"});
                }
                down_.push_back({e.fingerId, at.key, at.key});
            } else if (!IsDown(e.fingerId)) {
                return Error({"finger ", a[0], " is not down"});
            }
        } else if (verb == "touch_up") {
            e.kind = Kind::TouchUp;
            if (!(error = Finger(a[0], e.fingerId)).empty()) return error;
            if (!IsDown(e.fingerId)) return Error({"finger ", a[0], " is not down"});
            // `f` points into down_, so `since` has to be read before the erase below.
            const FingerSlot* f = Find(down_, e.fingerId);
            // Lifted in the poll it went down, it still shows Began there and Ended one poll later; in
            // seconds that poll is unknown, so the finger stays busy through its lifting stamp.
            const double until = !at.seconds && f->since == at.key ? at.key + 1.0 : at.key;
            // Down and up both at frame 5 gives until = 6; down at 5 and up at 9 gives until = 9.
            lifted_.push_back({e.fingerId, at.key, until});
            std::erase_if(down_, [&](const FingerSlot& d) { return d.id == e.fingerId; });
        } else {
            e.kind = Kind::Quit;
        }
        events_.push_back(e);
        return {};
    }

    std::string_view source_;
    int line_ = 0;
    int clockLine_ = 0; ///< line of the first stamp, which sets the clock; 0 = none yet
    bool seconds_ = false;
    Stamp last_;
    // A finger id is in at most one of these two lists: touch_down refuses an id found in either,
    // and touch_up moves it from down_ to lifted_.
    std::vector<FingerSlot> down_;
    std::vector<FingerSlot> lifted_;
    std::vector<Event> events_;
};

} // namespace

// Feeds the text to one Parser line by line and returns its first error.
std::string ParseInputScript(std::string_view text, std::string_view sourceName,
                             std::vector<ScriptedInputDevice::Event>& out) {
    Parser parser(sourceName);
    int lineNumber = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        // The last line may lack a newline; find then returns npos and the minimum becomes the end
        // of the text. The next start lies past that end, which stops the loop.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        ++lineNumber;
        if (std::string error = parser.Line(lineNumber, text.substr(start, end - start)); !error.empty()) {
            return error;
        }
        start = end + 1;
    }
    // Reached only when no line failed, so on an error the caller's events stay as they were.
    out = parser.Take();
    return {};
}

} // namespace vorn
