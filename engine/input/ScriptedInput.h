#pragma once
// ScriptedInputDevice: an input device driven by calls or by a script, for tests and the headless game.
//
// Direct calls (Press, MoveMouse, TouchDown, ...) take effect at the next Poll. Script events play at
// the poll their time stamp names: frame 0, or 0s, is the first Poll after the script was loaded.
//
// Script format, one event per line:   <when> <verb> <args...>
//   - `#` starts a comment up to the end of the line; blank lines are ignored.
//   - <when> is a frame number (a whole number >= 0) or a time in seconds with an `s` (`1.25s`).
//     One script uses one of the two throughout. Stamps never decrease from one line to the next;
//     events of one poll play in file order.
//   - A time plays at the first poll whose clock has reached it, at most a frame late (a poll's
//     clock is the unscaled seconds of the frames polled before it, from InputDevice::BeginFrame).
//     A script in seconds means the same game at any frame rate; a frame number means a different
//     span of time at another frame rate. Times on multiples of 0.1 s fall on frame starts at 30, 60,
//     120 and 240 frames per second and on physics steps alike.
//   - key names as in KeyCode.h, ignoring case ("Space", "mouse0", "GamepadSouth").
//   - positions and deltas are pixels with the origin at the bottom-left, +y up.
//
//   press KEY             KEY goes down (no effect if already down)
//   release KEY           KEY goes up (no effect if already up)
//   tap KEY               down in this poll, up in the next
//   hold KEY LENGTH       down now, up LENGTH later: frames (>= 1; hold K 1 = tap K) in a script of
//                         frames, seconds (> 0, `0.3s`) in a script of seconds; always down for at
//                         least one poll
//   mouse X Y             the cursor is at (X, Y) from this poll on; no mouse delta
//   look DX DY            mouse motion in this poll (adds up within a poll); the cursor stays put
//   look DX DY LENGTH     a steady look for LENGTH (at least one poll): DX, DY per 1/60 s, so each
//                         poll moves the mouse by its share of the frame time, as a hand moving the
//                         mouse at a steady speed does; the turn is the same at any frame rate.
//   wheel N               N wheel notches in this poll, +N = away from the user
//   gamepad AXIS VALUE    the axis holds VALUE from this poll on (sticks -1..1, triggers 0..1)
//   touch_down ID X Y     finger ID (>= 0) touches at (X, Y)
//   touch_move ID X Y     finger ID moves to (X, Y)
//   touch_up ID           finger ID is lifted
//   quit                  the window is asked to close in this poll
//
// Example:
//   # walk forward for a second, jump half-way
//   0s    hold W 1s
//   0.5s  tap Space
//   0.75s look 12 -3
//
// A script with any error loads nothing: the error names the file, the line and the problem.

#include "engine/input/InputDevice.h"
#include "engine/input/TouchTracker.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

namespace vorn {

class ScriptedInputDevice : public InputDevice {
public:
    /// One played action; the script's verbs become these (tap and hold become a press and a release).
    struct Event {
        enum class Kind {
            Press,
            Release,
            Mouse,
            Look,
            SteadyLook,
            Wheel,
            Gamepad,
            TouchDown,
            TouchMove,
            TouchUp,
            Quit
        };
        int frame = 0;      ///< poll number; used when `time` < 0
        double time = -1.0; ///< seconds after loading; -1 = stamped by `frame`
        /// A release that waits for the poll after its key's press when both fall in one poll (the
        /// release of a tap or hold in a script of seconds).
        bool afterPress = false;
        int endFrame = 0;      ///< SteadyLook: first poll without the motion (frame scripts)
        double endTime = -1.0; ///< SteadyLook: first time without the motion (scripts in seconds)
        Kind kind = Kind::Press;
        KeyCode key = KeyCode::A;
        GamepadAxis axis = GamepadAxis::LeftX;
        int fingerId = 0;
        glm::vec2 value{0.0f}; ///< position, delta, wheel notches (x) or axis value (x)
    };

    // Direct calls; each takes effect at the next Poll.
    void Press(KeyCode key);
    void Release(KeyCode key);
    /// Cursor position in pixels, bottom-left origin; no delta.
    void SetMousePosition(glm::vec2 position);
    /// Mouse motion in pixels for the next frame (adds up until then); the cursor does not move.
    void MoveMouse(float dx, float dy);
    /// Wheel notches for the next frame (adds up); +y = away from the user, +x = right.
    void Scroll(float notches, float horizontal = 0.0f);
    /// Holds `value`, clamped to the axis range (sticks -1..1, triggers 0..1).
    void SetGamepadAxis(GamepadAxis axis, float value);
    /// Finger calls return false when refused: a finger already down, not down, or too many fingers.
    bool TouchDown(int fingerId, glm::vec2 position);
    bool TouchMove(int fingerId, glm::vec2 position);
    bool TouchUp(int fingerId);
    void RequestQuit();

    /// Loads a script file, replacing any previous script and restarting at frame 0. Returns "" or the
    /// error (also logged); on error the previous script stays. Held keys and positions are kept.
    std::string LoadScript(std::string_view path);
    /// Same from text; `sourceName` names it in errors.
    std::string LoadScriptText(std::string_view text, std::string_view sourceName);

    /// The frame the next Poll plays (polls since the script was loaded).
    int frame() const { return frame_; }
    /// Seconds on the script clock at the next Poll.
    double time() const { return clock_; }
    /// Whether the loaded script is stamped in seconds.
    bool timed() const { return !events_.empty() && events_.back().time >= 0.0; }
    /// Frame of the last script event; -1 without a script or with one in seconds.
    int lastScriptFrame() const { return events_.empty() || timed() ? -1 : events_.back().frame; }
    /// Time of the last script event; -1 without a script or with one in frames.
    double lastScriptTime() const { return timed() ? events_.back().time : -1.0; }
    /// Every script event has been played.
    bool finished() const { return next_ >= events_.size(); }
    /// The loaded events in play order.
    const std::vector<Event>& events() const { return events_; }

    void BeginFrame(float unscaledDt) override { frameDt_ = unscaledDt; }
    void Poll(RawInputState& state) override;

private:
    bool Reached(double time) const;
    bool Due(const Event& event) const;
    void Apply(const Event& event);

    std::vector<Event> events_;
    std::size_t next_ = 0;
    int frame_ = 0;
    double clock_ = 0.0;   ///< seconds of the frames polled since loading
    float frameDt_ = 0.0f; ///< the frame the next Poll starts
    KeySet deferred_;      ///< releases held back to the next poll (see Event::afterPress)
    struct Steady {
        glm::vec2 delta;
        int endFrame;
        double endTime;
        bool given;
    };
    std::vector<Steady> steady_; ///< steady looks in progress

    KeySet held_;
    KeySet pressed_;
    KeySet released_;
    glm::vec2 mousePosition_{0.0f};
    glm::vec2 mouseDelta_{0.0f};
    glm::vec2 wheel_{0.0f};
    std::array<float, kGamepadAxisCount> axes_{};
    TouchTracker touches_;
    bool quit_ = false;
};

/// Parses a script into events in play order. Returns "" or the error ("source:line: problem");
/// `out` is untouched on error.
std::string ParseInputScript(std::string_view text, std::string_view sourceName,
                             std::vector<ScriptedInputDevice::Event>& out);

} // namespace vorn
