/*
 * Keeps fingers in a packed array between polls and turns it into one frame's touch list. Down
 * appends an entry, Move overwrites its position, and Up and Cancel just mark how it ended. Write
 * publishes the entries, remembers what it reported and closes the gaps left by finished ones.
 */
#include "engine/input/TouchTracker.h"

namespace vorn {

TouchTracker::Finger* TouchTracker::FindActive(int fingerId) {
    for (int i = 0; i < count_; ++i) {
        Finger& f = fingers_[static_cast<std::size_t>(i)];
        if (f.id == fingerId && f.end == End::None) return &f;
    }
    return nullptr;
}

bool TouchTracker::IsDown(int fingerId) const {
    for (int i = 0; i < count_; ++i) {
        const Finger& f = fingers_[static_cast<std::size_t>(i)];
        if (f.id == fingerId && f.end == End::None) return true;
    }
    return false;
}

bool TouchTracker::Down(int fingerId, glm::vec2 position) {
    if (count_ >= kMaxTouches) return false;
    for (int i = 0; i < count_; ++i) {
        // An ended entry blocks its id too, until Write has reported the end and removed it.
        if (fingers_[static_cast<std::size_t>(i)].id == fingerId) return false;
    }
    fingers_[static_cast<std::size_t>(count_++)] = Finger{fingerId, position, position, false, End::None};
    return true;
}

bool TouchTracker::Move(int fingerId, glm::vec2 position) {
    Finger* f = FindActive(fingerId);
    if (!f) return false;
    f->position = position;
    return true;
}

bool TouchTracker::Up(int fingerId) {
    Finger* f = FindActive(fingerId);
    if (!f) return false;
    f->end = End::Lifted;
    return true;
}

bool TouchTracker::Cancel(int fingerId) {
    Finger* f = FindActive(fingerId);
    if (!f) return false;
    f->end = End::Canceled;
    return true;
}

void TouchTracker::Write(RawInputState& state) {
    state.touchCount = count_;
    int kept = 0;
    for (int i = 0; i < count_; ++i) {
        Finger f = fingers_[static_cast<std::size_t>(i)];
        Touch& t = state.touches[static_cast<std::size_t>(i)];
        t.fingerId = f.id;
        t.position = f.position;
        bool drop = false;
        // A first report reads Began even when the end is already marked; the mark stays stored
        // for the next Write.
        if (!f.reported) {
            t.phase = TouchPhase::Began;
            t.deltaPosition = glm::vec2(0.0f);
            f.reported = true;
        } else {
            // Covers the whole way since the previous Write: x going 10, 14, 20 gives 10.
            t.deltaPosition = f.position - f.reportedPosition;
            if (f.end != End::None) {
                t.phase = f.end == End::Lifted ? TouchPhase::Ended : TouchPhase::Canceled;
                drop = true;
            } else {
                t.phase = t.deltaPosition != glm::vec2(0.0f) ? TouchPhase::Moved : TouchPhase::Stationary;
            }
        }
        f.reportedPosition = f.position;
        // kept never exceeds i, so no unread entry is overwritten. With the second of three
        // fingers ended, the third moves from slot 2 to 1.
        if (!drop) fingers_[static_cast<std::size_t>(kept++)] = f;
    }
    count_ = kept;
}

} // namespace vorn
