// Pointer events: who receives a press, pointer ids, down/drag/up routing, same-frame taps,
// inactive and destroyed receivers.

#include "UiFixture.h"

namespace vorn::test {
namespace {

// --- hit order ---

TEST(UiPointer, TopmostRaycastTargetReceivesThePress) {
    UiTest t;
    // Sibling order decides what lies on top within a canvas, so each later widget covers the
    // earlier ones it overlaps. High and Low share one rect and differ only in sort order.
    t.Load({
        CanvasObject("High", R"("sortOrder": 5)"), // created before Low, drawn above it
        Widget("HighButton", "High", {1000, 0, 100, 100}),
        CanvasObject("Main"),
        Widget("Back", "Main", {0, 0, 400, 400}),
        Widget("Front", "Main", {200, 200, 400, 400}),
        Widget("Icon", "Main/Front", {50, 50, 50, 50}, R"({"type": "Image"})"), // no handler of its own
        Widget("Glass", "Main", {0, 0, 1280, 720},
               R"({"type": "Image", "raycastTarget": false}, {"type": "PointerProbe"})"),
        Widget("Label", "Main", {0, 0, 1280, 720},
               R"({"type": "Text", "text": "HUD"}, {"type": "PointerProbe"})"),
        Widget("Under", "Main", {800, 0, 100, 100}),
        Widget("Blocker", "Main", {800, 0, 100, 100}, R"({"type": "Image"})"),
        CanvasObject("Low", R"("sortOrder": -1)"),
        Widget("LowButton", "Low", {1000, 0, 100, 100}),
    });
    struct Case {
        Vector2 point;
        const char* receiver; ///< nullptr: nobody
    };
    // Front spans 200 to 600 on both axes and Icon 250 to 300, so (260, 260) lands on Icon and the
    // press climbs to Front's probe. Under and Blocker share a rect but are siblings, so a press
    // on Blocker has no handler to climb to and is not passed down to Under.
    const Case cases[] = {
        {{100, 100}, "Back"},       // only Back there; Glass and Label are not raycast targets
        {{500, 500}, "Front"},      // later sibling above Back
        {{200, 300}, "Front"},      // min edges belong to the rect
        {{199, 300}, "Back"},       // just left of Front
        {{260, 260}, "Front"},      // hit on Icon, handled by its parent
        {{850, 50}, nullptr},       // Blocker has no handler and hides Under
        {{1050, 50}, "HighButton"}, // the higher sort order wins over creation order
        {{700, 700}, nullptr},      // nothing but non-targets
    };
    for (const Case& c : cases) {
        const std::string at = std::to_string(c.point.x) + "," + std::to_string(c.point.y);
        // Down and up go to the same point, so no drag is logged and no press is still held when
        // the next case starts.
        t.ui.SendPointerDown(-1, c.point);
        t.ui.SendPointerUp(-1, c.point);
        if (c.receiver)
            EXPECT_EQ(t.TakeLog(),
                      (Log{std::string(c.receiver) + ".down(-1)", std::string(c.receiver) + ".up(-1)"}))
                << at;
        else
            EXPECT_EQ(t.TakeLog(), Log{}) << at;
    }
    // Raycast gives the graphic that was hit, not the object that handles it: Icon rather than
    // Front, and Blocker even though a press there reaches nobody.
    EXPECT_EQ(t.ui.Raycast({260, 260}), &t.Get<Image>("Icon"));
    EXPECT_EQ(t.ui.Raycast({850, 50}), &t.Get<Image>("Blocker"));
    EXPECT_EQ(t.ui.Raycast({700, 700}), nullptr);
}

TEST(UiPointer, HitsFollowCanvasScaling) {
    UiTest t;
    t.ui.SetScreenSize(2400, 1080);
    t.Load({CanvasObject("Canvas", R"("matchWidthOrHeight": 1)"), // scale 1.5
            Widget("Button", "Canvas", {100, 100, 100, 100})});   // screen 150..300
    // In canvas units 290 / 1.5 is about 193, inside the button's 100 to 200, and 140 / 1.5 is
    // about 93, outside it. One down and one up are therefore expected from the four calls.
    t.ui.SendPointerDown(-1, {290, 290});
    t.ui.SendPointerUp(-1, {290, 290});
    t.ui.SendPointerDown(-1, {140, 140});
    t.ui.SendPointerUp(-1, {140, 140});
    EXPECT_EQ(t.TakeLog(), (Log{"Button.down(-1)", "Button.up(-1)"}));
}

// --- what blocks and what receives nothing ---

TEST(UiPointer, InactiveOrDisabledWidgetsReceiveNothing) {
    struct Case {
        const char* what;
        void (*change)(UiTest&);
        const char* receiver; ///< nullptr: nobody
    };
    // Bottom lies exactly under Top, so it receives the press just when Top's image stops catching
    // rays. The rows with nobody are those where Top catches without a working handler, or where
    // the change takes the whole canvas out. Zero alpha alone does not let a press through.
    const Case cases[] = {
        {"as built", [](UiTest&) {}, "Top"},
        {"top object inactive", [](UiTest& t) { t.Get("Top").SetActive(false); }, "Bottom"},
        {"top image disabled", [](UiTest& t) { t.Get<Image>("Top").set_enabled(false); }, "Bottom"},
        {"top image no raycast target", [](UiTest& t) { t.Get<Image>("Top").raycastTarget = false; },
         "Bottom"},
        // the top image still catches the press, but its only handler is off
        {"top handler disabled", [](UiTest& t) { t.Get<PointerProbe>("Top").set_enabled(false); }, nullptr},
        {"canvas disabled", [](UiTest& t) { t.Get<Canvas>("Canvas").set_enabled(false); }, nullptr},
        {"canvas inactive", [](UiTest& t) { t.Get("Canvas").SetActive(false); }, nullptr},
        {"top faded out", [](UiTest& t) { t.Get("Top").AddComponent<CanvasGroup>().alpha = 0; }, "Top"},
        {"top group lets presses through",
         [](UiTest& t) { t.Get("Top").AddComponent<CanvasGroup>().blocksRaycasts = false; }, "Bottom"},
        {"top group disabled",
         [](UiTest& t) {
             // A disabled group has no say, so its blocksRaycasts = false is ignored and Top still
             // catches the press.
             auto& g = t.Get("Top").AddComponent<CanvasGroup>();
             g.blocksRaycasts = false;
             g.set_enabled(false);
         },
         "Top"},
        {"canvas group lets presses through",
         [](UiTest& t) { t.Get("Canvas").AddComponent<CanvasGroup>().blocksRaycasts = false; }, nullptr},
    };
    for (const Case& c : cases) {
        // A new engine for each row, since the changes are never undone; its constructor also
        // empties the shared pointer log.
        UiTest t;
        t.Load({CanvasObject("Canvas"), Widget("Bottom", "Canvas", {0, 0, 100, 100}),
                Widget("Top", "Canvas", {0, 0, 100, 100})});
        c.change(t);
        t.ui.SendPointerDown(-1, {50, 50});
        // The move must change the position to give a drag, and (60, 60) is still inside both
        // widgets. The up repeats that point, so it adds no second drag.
        t.ui.SendPointerMove(-1, {60, 60});
        t.ui.SendPointerUp(-1, {60, 60});
        if (c.receiver) {
            const std::string r = c.receiver;
            EXPECT_EQ(t.TakeLog(), (Log{r + ".down(-1)", r + ".drag(-1)", r + ".up(-1)"})) << c.what;
        } else {
            EXPECT_EQ(t.TakeLog(), Log{}) << c.what;
        }
    }
}

TEST(UiPointer, ReceiverLostMidPressGetsNothingMore) {
    struct Case {
        const char* what;
        void (*change)(UiTest&);
    };
    const Case cases[] = {
        {"deactivated", [](UiTest& t) { t.Get("Button").SetActive(false); }},
        {"handler disabled", [](UiTest& t) { t.Get<PointerProbe>("Button").set_enabled(false); }},
        {"destroyed now", [](UiTest& t) { t.world().DestroyImmediate(t.Get("Button")); }},
        {"destroyed at the end of the frame",
         [](UiTest& t) {
             // Destroy is deferred, so a frame has to run before the object is really gone;
             // DestroyImmediate in the row above needs none.
             t.world().Destroy(t.Get("Button"));
             t.Frames(1);
         }},
        {"level reloaded",
         [](UiTest& t) {
             // The reload puts a new object with the same name and rect under the held pointer. It
             // must not inherit the press from the old one.
             t.Load({CanvasObject("Canvas"), Widget("Button", "Canvas", {0, 0, 100, 100})});
         }},
    };
    for (const Case& c : cases) {
        UiTest t;
        LogCapture log;
        t.Load({CanvasObject("Canvas"), Widget("Button", "Canvas", {0, 0, 100, 100})});
        t.ui.SendPointerDown(3, {50, 50});
        // Taking the log here also empties it, so the later check sees only what arrives after the
        // change.
        EXPECT_EQ(t.TakeLog(), Log{"Button.down(3)"}) << c.what;
        c.change(t);
        t.ui.SendPointerMove(3, {70, 70});
        t.ui.SendPointerUp(3, {70, 70});
        EXPECT_EQ(t.TakeLog(), Log{}) << c.what;
        // The up still ends the press even though nobody was left to receive it, so pointer 3 is
        // free for a new press.
        EXPECT_FALSE(t.ui.IsPointerDown(3)) << c.what;
        EXPECT_EQ(log.Count("", LogLevel::Error), 0) << c.what;
    }
}

TEST(UiPointer, SentPressOutlivesDeviceFramesWithoutThatPointer) {
    UiTest t;
    t.Load({CanvasObject("Canvas"), Widget("Button", "Canvas", {0, 0, 100, 100})});
    t.ui.SendPointerDown(3, {50, 50});
    t.ui.SendPointerDown(-1, {60, 60});
    // Each tick polls the device, which reports neither pointer. A press that was sent by hand
    // must not be taken for one that the device has let go.
    t.Frames(2); // no touch 3 and no mouse button on the device
    EXPECT_TRUE(t.ui.IsPointerDown(3));
    EXPECT_TRUE(t.ui.IsPointerDown(-1));
    // Pointer 3 moves by (5, 5) and gets a drag; pointer -1 is released where it was pressed and
    // gets none.
    t.ui.SendPointerMove(3, {55, 55});
    t.ui.SendPointerUp(3, {55, 55});
    t.ui.SendPointerUp(-1, {60, 60});
    EXPECT_EQ(t.TakeLog(),
              (Log{"Button.down(3)", "Button.down(-1)", "Button.drag(3)", "Button.up(3)", "Button.up(-1)"}));
}

TEST(UiPointer, HookErrorIsLoggedAndTheNextHandlerStillRuns) {
    UiTest t;
    LogCapture log;
    t.Load({CanvasObject("Canvas"),
            Widget("Button", "Canvas", {0, 0, 100, 100},
                   R"({"type": "Image"}, {"type": "PointerProbe", "Throws": 1}, {"type": "PointerProbe"})")});
    t.ui.SendPointerDown(-1, {50, 50});
    // The probe notes the event before it throws, so the first entry comes from the failing probe
    // and the second shows that the next one ran. Both carry the object's name.
    EXPECT_EQ(t.TakeLog(), (Log{"Button.down(-1)", "Button.down(-1)"}));
    EXPECT_EQ(log.Count("during OnPointerDown", LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains("'Button'"));
}

/// Releases its own press from inside the down hook.
class ReleasingProbe : public PointerProbe {
public:
    // The base call comes first so that this probe's down is logged before the up it sends.
    void OnPointerDown(const PointerEventData& e) override {
        PointerProbe::OnPointerDown(e);
        Engine::Current()->GetModule<UiModule>()->SendPointerUp(e.pointerId, e.position);
    }
};

TEST(UiPointer, EventsSentFromInsideAHookAreDeliveredInOrder) {
    UiTest t;
    t.Load({CanvasObject("Canvas"), Widget("Button", "Canvas", {0, 0, 100, 100})});
    // The new probe comes after the one from the level, so it is the second to see each hook and
    // sends the up when both have had their down.
    t.Get("Button").AddComponent<ReleasingProbe>();
    t.ui.SendPointerDown(-1, {50, 50});
    // the first probe sees down; the releasing probe sees down and sends up to both; then nothing more
    EXPECT_EQ(t.TakeLog(), (Log{"Button.down(-1)", "Button.down(-1)", "Button.up(-1)", "Button.up(-1)"}));
    // The test itself sends no up; the one from inside the hook has ended the press.
    EXPECT_FALSE(t.ui.IsPointerDown(-1));
}

// --- routing of a press from the input devices ---

TEST(UiPointer, DownDragAndUpGoToThePressedObject) {
    UiTest t;
    t.Load({CanvasObject("Canvas"), Widget("A", "Canvas", {0, 0, 100, 100}),
            Widget("B", "Canvas", {200, 0, 100, 100})});
    t.device.SetMousePosition({10, 10});
    t.device.Press(KeyCode::Mouse0);
    t.Frames(1);
    t.device.SetMousePosition({15, 12});
    t.Frames(1);
    t.Frames(1);                          // held still: no drag
    // The press stays with A although the pointer is now over B, so A gets the drag and the later
    // up.
    t.device.SetMousePosition({250, 50}); // over B
    t.Frames(1);
    t.device.Release(KeyCode::Mouse0);
    t.Frames(1);
    EXPECT_EQ(t.TakeLog(), (Log{"A.down(-1)", "A.drag(-1)", "A.drag(-1)", "A.up(-1)"}));

    const auto& events = t.Get<PointerProbe>("A").events;
    // An assert rather than an expectation, because the loop below indexes four events.
    ASSERT_EQ(events.size(), 4u);
    struct Expect {
        Vector2 position, delta;
    };
    // Each delta is measured from the previous event, not from the press: the move to B gives 250
    // - 15 = 235 and 50 - 12 = 38. The release does not move, so its delta is zero, while
    // pressPosition stays (10, 10) throughout.
    const Expect expected[] = {
        {{10, 10}, {0, 0}}, {{15, 12}, {5, 2}}, {{250, 50}, {235, 38}}, {{250, 50}, {0, 0}}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(events[i].pointerId, -1) << i;
        EXPECT_EQ(events[i].position, expected[i].position) << i;
        EXPECT_EQ(events[i].delta, expected[i].delta) << i;
        EXPECT_EQ(events[i].pressPosition, Vector2(10, 10)) << i;
        EXPECT_EQ(events[i].button, 0) << i;
        EXPECT_EQ(events[i].pressEventCamera, nullptr) << i;
        EXPECT_EQ(events[i].enterEventCamera, nullptr) << i;
    }
    EXPECT_TRUE(t.Get<PointerProbe>("B").events.empty());
}

TEST(UiPointer, PressAndReleaseWithinOneFrameDeliverDownThenUp) {
    UiTest t;
    t.Load({CanvasObject("Canvas"), Widget("A", "Canvas", {0, 0, 100, 100}),
            Widget("B", "Canvas", {200, 0, 100, 100})});
    t.device.SetMousePosition({50, 50});
    // Both changes happen before the tick, when the button is already up again, so looking only at
    // its held state would miss the tap.
    t.device.Press(KeyCode::Mouse0);
    t.device.Release(KeyCode::Mouse0);
    t.Frames(1);
    EXPECT_EQ(t.TakeLog(), (Log{"A.down(-1)", "A.up(-1)"}));
    EXPECT_FALSE(t.ui.IsPointerDown(-1));

    // Held on A, then released and pressed again on B between two frames: up for A comes first.
    t.device.Press(KeyCode::Mouse0);
    t.Frames(1);
    t.device.SetMousePosition({250, 50});
    t.device.Release(KeyCode::Mouse0);
    t.device.Press(KeyCode::Mouse0);
    t.Frames(1);
    EXPECT_EQ(t.TakeLog(), (Log{"A.down(-1)", "A.up(-1)", "B.down(-1)"}));
    // The button is still held after its second press, so B now owns the pointer.
    EXPECT_EQ(t.ui.PressedObject(-1), &t.Get("B"));
}

TEST(UiPointer, TouchesArePointersByFingerIdBesideTheMouse) {
    UiTest t;
    t.Load({CanvasObject("Canvas"), Widget("A", "Canvas", {0, 0, 100, 100}),
            Widget("B", "Canvas", {200, 0, 100, 100}), Widget("C", "Canvas", {400, 0, 100, 100})});
    t.device.TouchDown(3, {50, 50});
    t.device.TouchDown(7, {250, 50});
    t.device.SetMousePosition({450, 50});
    t.device.Press(KeyCode::Mouse0);
    t.Frames(1);
    // The mouse is handled before the touches, although the fingers were put down first here. The
    // touches keep their own ids, 3 and 7.
    EXPECT_EQ(t.TakeLog(), (Log{"C.down(-1)", "A.down(3)", "B.down(7)"}));

    t.device.TouchMove(3, {60, 55});
    t.Frames(1);
    // Only finger 3 moved, so the other two held pointers stay silent.
    EXPECT_EQ(t.TakeLog(), Log{"A.drag(3)"});
    EXPECT_EQ(t.Get<PointerProbe>("A").last.delta, Vector2(10, 5));

    t.device.TouchUp(7);
    t.Frames(1);
    EXPECT_EQ(t.TakeLog(), Log{"B.up(7)"});

    t.device.TouchUp(3);
    t.device.Release(KeyCode::Mouse0);
    t.Frames(1);
    EXPECT_EQ(t.TakeLog(), (Log{"C.up(-1)", "A.up(3)"}));

    // A finger put down and lifted between two polls still shows down, then up in the next frame.
    t.device.TouchDown(5, {250, 50});
    // Unlike a mouse click within one frame, which delivers both events at once, this tap is
    // spread over two frames.
    t.device.TouchUp(5);
    t.Frames(1);
    EXPECT_EQ(t.TakeLog(), Log{"B.down(5)"});
    t.Frames(1);
    EXPECT_EQ(t.TakeLog(), Log{"B.up(5)"});
}

TEST(UiPointer, StickPressMapsIntoItsBackgroundWithThePressCamera) {
    UiTest t;
    t.Load({CanvasObject("Canvas"),
            R"({"name": "Stick", "parent": "Canvas", "components": [
                {"type": "RectTransform", "anchorMin": [1, 0], "anchorMax": [1, 0], "pivot": [1, 0],
                 "anchoredPosition": [-50, 50], "sizeDelta": [200, 200]},
                {"type": "Image"}, {"type": "PointerProbe"}]})"});
    // The background spans (1030, 50)..(1230, 250); its centre maps to (-100, 100), its upper-right
    // corner to (0, 200), which a stick turns into the full diagonal deflection.
    struct Case {
        Vector2 screen, local;
    };
    // The pivot is the lower-right corner, at screen (1230, 50), and local points are measured
    // from it: 1130 - 1230 = -100 and 150 - 50 = 100. The other two points lie one unit inside
    // opposite corners.
    const Case cases[] = {{{1130, 150}, {-100, 100}}, {{1229, 249}, {-1, 199}}, {{1031, 51}, {-199, 1}}};
    for (const Case& c : cases) {
        t.device.TouchDown(0, c.screen);
        t.Frames(1);
        // Read while the finger is still down, since the up would replace the probe's last event.
        const PointerEventData e = t.Get<PointerProbe>("Stick").last;
        Vector2 local;
        ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(
            t.Get<RectTransform>("Stick"), e.position, e.pressEventCamera, local));
        EXPECT_NEAR(local.x, c.local.x, 1e-3f);
        EXPECT_NEAR(local.y, c.local.y, 1e-3f);
        t.device.TouchUp(0);
        // The first frame delivers the up; the second passes without a touch before id 0 is used
        // again.
        t.Frames(2);
    }
    EXPECT_EQ(t.TakeLog(), (Log{"Stick.down(0)", "Stick.up(0)", "Stick.down(0)", "Stick.up(0)",
                                "Stick.down(0)", "Stick.up(0)"}));
}

} // namespace
} // namespace vorn::test
