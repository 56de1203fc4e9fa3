// A body from the shipped model file, animated by the character's own controller.

#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/animation/Animation.h"
#include "engine/platform/Log.h"
#include "engine/render/ModelBody.h"

namespace vorn {
namespace {

// Two bodies side by side walk the same walk: the mannequin's mapped joints follow the demo body's.
TEST(ModelBody, TheMannequinWalksLikeTheDemoBody) {
    test::RenderWorld w;
    w.engine.AddModule<AnimationModule>();
    GameObject& demo = w.world().CreateGameObject("Demo");
    // Only joint positions are compared, so the demo body does without its visible parts.
    demo.AddComponent<HumanoidBody>().createParts = false;
    demo.AddComponent<Animator>().SetController("Character");
    GameObject* made = nullptr;
    {
        World::NoWakeScope asleep(w.world()); // fields first, as a level file sets them
        made = &w.world().CreateGameObject("Mannequin");
        made->AddComponent<ModelBody>().model = "Mannequin.glb";
        made->AddComponent<Animator>().controller = "Character";
    }
    // Waking comes after the scope has closed and both components have their fields, so they start
    // with the model and controller already named.
    w.world().Wake(*made);
    GameObject& mannequin = *made;
    auto& body = *mannequin.GetComponent<ModelBody>();
    // One tick gives the body its file and the animator its controller before they are inspected.
    w.Tick();
    ASSERT_TRUE(body.file());
    EXPECT_EQ(body.bones().size(), static_cast<size_t>(body.file()->skeleton->BoneCount()));
    Animator* a = mannequin.GetComponent<Animator>();
    Animator* b = demo.GetComponent<Animator>();
    ASSERT_TRUE(a->hasController());
    EXPECT_EQ(a->GetBoneTransform(HumanBodyBones::LeftHand)->gameObject().name, "hand_l");
    float moved = 0;
    // The starting point of the foot, against which the loop measures how far it travels.
    const Vector3 start = a->GetBoneTransform(HumanBodyBones::LeftFoot)->position();
    for (int f = 0; f < 90; ++f) {
        a->SetFloat("velocity", 0.5f);
        b->SetFloat("velocity", 0.5f);
        w.Tick();
        for (int h = 0; h < kHumanBodyBoneCount; ++h) {
            const auto bone = static_cast<HumanBodyBones>(h);
            // Neither object is given a position, so world positions can be compared directly.
            // Each mapped joint has to stay within 0.02 of its counterpart on every frame, not
            // just at the end.
            ASSERT_LT(
                Magnitude(a->GetBoneTransform(bone)->position() - b->GetBoneTransform(bone)->position()),
                0.02f)
                << HumanBodyBoneName(bone) << " at frame " << f;
        }
        // Keeps the largest distance seen, because a foot in mid-cycle may be back near its start
        // on the last frame. Without this, two bodies standing still would pass the comparison.
        moved = std::max(moved, Magnitude(a->GetBoneTransform(HumanBodyBones::LeftFoot)->position() - start));
    }
    EXPECT_GT(moved, 0.1f) << "the feet step";
}

TEST(ModelBody, AMissingOrUnmappableModelIsOneErrorAndNoBones) {
    // One name has no file behind it, the other leads out of the model folder; both must end the
    // same way.
    for (const char* name : {"Nowhere.glb", "../Mannequin.glb"}) {
        test::RenderWorld w;
        LogCapture log;
        GameObject* made = nullptr;
        {
            World::NoWakeScope asleep(w.world());
            made = &w.world().CreateGameObject("Body");
            made->AddComponent<ModelBody>().model = name;
            made->AddComponent<Animator>().controller = "Character";
        }
        w.world().Wake(*made);
        GameObject& go = *made;
        // Several ticks show that the failure is reported once and not again on each frame.
        w.Tick(3);
        EXPECT_EQ(log.Count("ModelBody on 'Body'", LogLevel::Error), 1) << name;
        EXPECT_EQ(go.transform().childCount(), 0);
    }
}

} // namespace
} // namespace vorn
