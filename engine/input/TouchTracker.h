#pragma once
// Finger bookkeeping for input devices: turns down/move/up calls made between two polls into the
// per-frame touch list with phases and deltas. Fixed capacity; never allocates.
//
// - A finger reads Began in its first frame, then Moved or Stationary, then Ended (or Canceled) in
//   the frame after it was lifted, after which it leaves the list.
// - A finger put down and lifted between the same two polls still shows Began, then Ended next frame.
// - List order is the order the fingers went down; lifting one shifts the later ones down.

#include "engine/input/InputState.h"

#include <array>

#include <glm/vec2.hpp>

namespace vorn {

class TouchTracker {
public:
    /// A finger went down at `position` (pixels, bottom-left origin). False, and nothing changes, when
    /// the id is already in the list (also while its lift is not yet reported) or kMaxTouches are.
    bool Down(int fingerId, glm::vec2 position);
    /// A down finger moved; false when the id is not down.
    bool Move(int fingerId, glm::vec2 position);
    /// A down finger was lifted; false when the id is not down.
    bool Up(int fingerId);
    /// The system took a down finger away (for example for a gesture); false when the id is not down.
    bool Cancel(int fingerId);

    /// Writes this frame's touch list into `state`, then drops the fingers that were reported ended.
    void Write(RawInputState& state);

    /// Whether the finger is down (and not lifted).
    bool IsDown(int fingerId) const;
    /// Fingers in the list, including lifted ones not yet reported.
    int count() const { return count_; }
    void Clear() { count_ = 0; }

private:
    enum class End { None, Lifted, Canceled };
    struct Finger {
        int id = -1;
        glm::vec2 position{0.0f};
        glm::vec2 reportedPosition{0.0f}; ///< position in the previous Write
        bool reported = false;            ///< the Began frame has been written
        End end = End::None;
    };

    Finger* FindActive(int fingerId);

    std::array<Finger, kMaxTouches> fingers_{};
    int count_ = 0;
};

} // namespace vorn
