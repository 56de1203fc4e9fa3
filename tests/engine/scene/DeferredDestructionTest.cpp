// DestroyImmediate held back by a DeferDestruction scope (contact delivery): what was destroyed is
// marked at once and goes, in the order asked, when the outermost scope ends.

#include <gtest/gtest.h>

#include <algorithm>

#include "SceneFixture.h"

namespace vorn::test {
namespace {

TEST(DeferredDestruction, HeldUntilTheOutermostScopeEndsThenDoneInOrder) {
    SceneTest t;
    World& w = t.world();
    GameObject& parent = w.CreateGameObject("Parent");
    GameObject& child = w.CreateGameObject("Child", &parent.transform());
    auto& childRecorder = child.AddComponent<Recorder>();
    GameObject& other = w.CreateGameObject("Other");
    auto& otherRecorder = other.AddComponent<Recorder>();
    auto& loose = other.AddComponent<Recorder>();
    const Ref<GameObject> parentRef = &parent, childRef = &child, otherRef = &other;
    const Ref<Recorder> looseRef = &loose;
    HookLog().clear();
    {
        World::DeferDestruction outer(w);
        {
            World::DeferDestruction inner(w);
            w.DestroyImmediate(loose);
            w.DestroyImmediate(parent);
        }
        EXPECT_TRUE(parentRef && childRef && looseRef) << "held by the outer scope";
        EXPECT_TRUE(HookLog().empty()) << "no OnDisable or OnDestroy yet";
        EXPECT_TRUE(w.DestructionPending(childRecorder)) << "through its parent";
        EXPECT_TRUE(w.DestructionPending(loose));
        EXPECT_FALSE(w.DestructionPending(otherRecorder));
        w.DestroyImmediate(parent); // asked twice: done once
    }
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(looseRef);
    EXPECT_TRUE(otherRef);
    EXPECT_EQ(HookLog(), (std::vector<std::string>{"Other.OnDisable", "Other.OnDestroy", "Child.OnDisable",
                                                   "Child.OnDestroy"}));
    EXPECT_FALSE(w.DestructionPending(otherRecorder));
    w.DestroyImmediate(other); // outside any scope: at once
    EXPECT_FALSE(otherRef);
    t.Frames(1); // the memory goes; nothing refers to it
}

} // namespace
} // namespace vorn::test
