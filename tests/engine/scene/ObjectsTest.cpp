/*
 * Checks object lifetime, activation and cloning in a headless world: when handles to a destroyed
 * object go dead, which objects the queries find, and what an instantiated copy takes from its
 * source. Each test builds its own SceneTest, whose constructor empties the shared HookLog, so the
 * log holds that test's hooks alone. Frames ticks the engine, and those ticks carry out deferred
 * destruction and run the Update hooks.
 */
#include <gtest/gtest.h>

#include "SceneFixture.h"

namespace vorn::test {
namespace {

TEST(Objects, DestroyNowAtEndOfFrameAndAfterADelay) {
    SceneTest t;
    GameObject& now = t.world().CreateGameObject("Now");
    GameObject& later = t.world().CreateGameObject("Later");
    GameObject& delayed = t.world().CreateGameObject("Delayed");
    GameObject& child = t.world().CreateGameObject("Child", &delayed.transform());
    child.AddComponent<Recorder>();
    Ref<GameObject> rNow(now), rLater(later), rDelayed(delayed), rChild(child);

    t.world().DestroyImmediate(now);
    EXPECT_FALSE(rNow);
    t.world().Destroy(later);
    EXPECT_TRUE(rLater) << "destroy waits for the end of the frame";
    t.world().Destroy(delayed, 1.0f);
    // One tick ends the frame for "Later" and uses up 0.1 s of the 1 s delay of "Delayed".
    t.Frames(1, 0.1f);
    EXPECT_FALSE(rLater);
    EXPECT_TRUE(rDelayed);
    // Nine ticks make about 0.9 s, short of the delay; the two after them reach about 1.1 s, so
    // rounding near 1.0 cannot decide the result.
    t.Frames(8, 0.1f);
    EXPECT_TRUE(rDelayed);
    t.Frames(2, 0.1f);
    EXPECT_FALSE(rDelayed);
    EXPECT_FALSE(rChild) << "children go with their parent";
    EXPECT_NE(std::find(HookLog().begin(), HookLog().end(), "Child.OnDestroy"), HookLog().end());
    EXPECT_EQ(t.world().objectCount(), 0u);
}

class SelfDestroyer : public Behaviour {
public:
    void Update() override {
        gameObject().world().DestroyImmediate(gameObject());
        *ran = true; // still safe: memory goes at the end of the frame
    }
    bool* ran = nullptr; ///< outlives the component, which is freed at the end of the frame
};

TEST(Objects, ABehaviourMayDestroyItsOwnObject) {
    SceneTest t;
    bool ran = false;
    // The pointer has to be set before the first tick, because Update writes through it without a
    // null check.
    t.world().CreateGameObject("S").AddComponent<SelfDestroyer>().ran = &ran;
    EXPECT_NO_FATAL_FAILURE(t.Frames(1));
    EXPECT_TRUE(ran);
    EXPECT_EQ(t.world().objectCount(), 0u);
}

TEST(Objects, ActivationReachesDescendantsAndQueries) {
    SceneTest t;
    GameObject& parent = t.world().CreateGameObject("Parent");
    GameObject& child = t.world().CreateGameObject("Child", &parent.transform());
    auto& rec = child.AddComponent<Recorder>();
    t.Frames(1);
    parent.SetActive(false);
    // The child's own flag stays on; only the state that includes its ancestors turns off.
    EXPECT_TRUE(child.activeSelf());
    EXPECT_FALSE(child.activeInHierarchy());
    EXPECT_EQ(HookLog().back(), "Child.OnDisable");
    EXPECT_EQ(t.world().FindObjectOfType<Recorder>(), nullptr);
    EXPECT_EQ(t.world().Find("Child"), nullptr);
    t.Frames(3);
    // The single count comes from the frame before the deactivation; the three later frames add
    // none.
    EXPECT_EQ(rec.Counter, 1);
    parent.SetActive(true);
    EXPECT_EQ(t.world().FindObjectOfType<Recorder>(), &rec);
    EXPECT_EQ(t.world().Find("Parent/Child"), &child);

    // An object created inactive wakes only when first activated.
    GameObject& sleeper = t.world().CreateGameObject("Sleeper");
    // Deactivated before the component is added, so that AddComponent has no hook to run yet.
    sleeper.SetActive(false);
    HookLog().clear();
    sleeper.AddComponent<Recorder>();
    EXPECT_TRUE(HookLog().empty());
    sleeper.SetActive(true);
    EXPECT_EQ(HookLog(), (std::vector<std::string>{"Sleeper.Awake", "Sleeper.OnEnable"}));
}

TEST(Objects, FirstOfAKindIsTheFirstCreatedActiveOne) {
    SceneTest t;
    GameObject& a = t.world().CreateGameObject("A");
    auto& ra = a.AddComponent<Recorder>();
    auto& rb = t.world().CreateGameObject("B").AddComponent<Recorder>();
    EXPECT_EQ(t.world().FindObjectOfType<Recorder>(), &ra);
    a.SetActive(false);
    EXPECT_EQ(t.world().FindObjectOfType<Recorder>(), &rb);
    // Passing true lets inactive objects count too, so creation order alone decides and A's
    // recorder wins again.
    EXPECT_EQ(t.world().FindObjectOfType<Recorder>(true), &ra);
}

TEST(Objects, InstantiateCopiesFieldsAndRemapsReferencesIntoTheCopy) {
    SceneTest t;
    GameObject& outside = t.world().CreateGameObject("Outside");
    GameObject& root = t.world().CreateGameObject("Root");
    GameObject& inner = t.world().CreateGameObject("Inner", &root.transform());
    inner.transform().SetLocalPosition({0, 1, 0});
    auto& innerRec = inner.AddComponent<Recorder>();
    innerRec.Counter = 7;
    auto& link = root.AddComponent<Linker>();
    link.Target = &inner;
    link.TargetTransform = &inner.transform();
    link.TargetRecorder = &innerRec;
    // One reference leaves the copied tree and one points at its root, which covers both outcomes
    // of the remapping.
    link.Others = {Ref<GameObject>(outside), Ref<GameObject>(root)};
    link.Speed = 9;
    link.set_enabled(false);

    GameObject& copy = t.world().Instantiate(root, Vector3(5, 0, 0), QuaternionIdentity());
    auto* copyLink = copy.GetComponent<Linker>();
    ASSERT_NE(copyLink, nullptr);
    GameObject* copyInner = &copy.transform().GetChild(0)->gameObject();
    EXPECT_NE(copyInner, &inner);
    EXPECT_EQ(copyLink->Target.get(), copyInner);
    EXPECT_EQ(copyLink->TargetTransform.get(), &copyInner->transform());
    EXPECT_EQ(copyLink->TargetRecorder.get(), copyInner->GetComponent<Recorder>());
    EXPECT_EQ(copyInner->GetComponent<Recorder>()->Counter, 7);
    EXPECT_EQ(copyLink->Others[0].get(), &outside) << "references out of the tree stay";
    EXPECT_EQ(copyLink->Others[1].get(), &copy);
    EXPECT_EQ(copyLink->Speed, 9);
    EXPECT_FALSE(copyLink->enabled());
    // The root is placed at (5, 0, 0) without rotation, so the inner local offset (0, 1, 0) ends
    // at (5, 1, 0).
    EXPECT_TRUE(NearlyEqual(copyInner->transform().position(), Vector3(5, 1, 0)));
}

} // namespace
} // namespace vorn::test
