// The demo character's procedural body: bones and parts built on waking, from code and from the
// content template, copies that adopt their bones, and the animator bound to them.

#include <string>

#include "engine/scene/FieldTraits.h"

#include "engine/scene/LevelManager.h"
#include "tests/engine/animation/AnimatorFixture.h"

namespace vorn::test {

// Stand-ins registered under the render components' names (the render library is not linked here):
// they record what they were given and whether that was in place when they woke.
class MeshFilter : public Component {
public:
    std::string mesh;
    std::string meshAtAwake;
    void Awake() override { meshAtAwake = mesh; }
};
class MeshRenderer : public Behaviour {
public:
    Color color{1, 1, 1, 1};
    Color colorAtEnable{0, 0, 0, 0};
    void OnEnable() override { colorAtEnable = color; }
};
VORN_COMPONENT(MeshFilter, VORN_FIELD(mesh));
VORN_COMPONENT(MeshRenderer, VORN_FIELD(color));

namespace {

int CountNamed(const Transform& t, const std::string& name) {
    int n = t.gameObject().name == name;
    for (const Transform* c : t.children())
        n += CountNamed(*c, name);
    return n;
}

TEST(HumanoidBody, BuildsEveryBoneWithAShapedPartAndBindsTheAnimator) {
    AnimatorWorld w;
    Animator& a = w.Character();
    const auto& body = *a.GetComponent<HumanoidBody>();
    ASSERT_TRUE(body.built());
    EXPECT_TRUE(a.isHuman());
    EXPECT_NEAR(a.humanScale(), 1.0f, 1e-4f);
    for (int b = 0; b < kHumanBodyBoneCount; ++b) {
        const auto bone = static_cast<HumanBodyBones>(b);
        Transform* t = a.GetBoneTransform(bone);
        ASSERT_NE(t, nullptr) << HumanBodyBoneName(bone);
        EXPECT_EQ(t, body.bone(bone));
        EXPECT_EQ(t->gameObject().name, HumanBodyBoneName(bone));
        EXPECT_TRUE(t->IsChildOf(a.transform()));
    }
    EXPECT_EQ(a.GetBoneTransform(HumanBodyBones::Hips)->parent(), &a.transform());
    EXPECT_EQ(a.GetBoneTransform(HumanBodyBones::LeftHand)->parent(),
              a.GetBoneTransform(HumanBodyBones::LeftLowerArm));

    ASSERT_EQ(body.parts().size(), static_cast<size_t>(kHumanBodyBoneCount));
    for (const HumanoidPart& p : body.parts()) {
        ASSERT_NE(p.bodyPart, nullptr);
        EXPECT_EQ(p.bodyPart->parent(), body.bone(p.bone));
        // The "Capsule" primitive is 1 m across and 2 m tall.
        EXPECT_LT(Distance(p.bodyPart->localScale() * Vector3(1, 2, 1), p.size), 1e-5f)
            << HumanBodyBoneName(p.bone);
    }
    // The shin: a capsule from the knee to the ankle, 11.6 cm thick.
    const HumanoidPart* shin = nullptr;
    for (const HumanoidPart& p : body.parts())
        if (p.bone == HumanBodyBones::LeftLowerLeg) shin = &p;
    ASSERT_NE(shin, nullptr);
    EXPECT_NEAR(shin->size.y, 0.40f + 0.116f, 1e-4f);
    EXPECT_NEAR(shin->size.x, 0.116f, 1e-4f);
    EXPECT_LT(Distance(shin->bodyPart->localPosition(), Vector3(0, -0.2f, 0)), 1e-4f);
    EXPECT_TRUE(NearlyEqual(shin->color, body.trousersColor));

    // Every part carries a capsule mesh and a renderer in its colour, set before they woke.
    for (const HumanoidPart& p : body.parts()) {
        const auto* filter = p.bodyPart->GetComponent<MeshFilter>();
        const auto* renderer = p.bodyPart->GetComponent<MeshRenderer>();
        ASSERT_TRUE(filter && renderer) << HumanBodyBoneName(p.bone);
        EXPECT_EQ(filter->meshAtAwake, "Capsule");
        EXPECT_TRUE(NearlyEqual(renderer->colorAtEnable, p.color));
    }

    // Standing at rest: the head near 1.6 m, the ankles 8 cm up.
    EXPECT_NEAR(a.GetBoneTransform(HumanBodyBones::LeftFoot)->position().y, 0.08f, 1e-3f);
    EXPECT_GT(a.GetBoneTransform(HumanBodyBones::Head)->position().y, 1.5f);
}

// World-space box of a part as drawn: the "Capsule" mesh reaches 0.5 m along its X and Z and 1 m along Y.
struct Extent {
    Vector3 lo{1e9f}, hi{-1e9f};
    void Add(const Vector3& p) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    void Add(const Transform& part) {
        for (const Vector3& tip : {Vector3(0.5f, 0, 0), Vector3(-0.5f, 0, 0), Vector3(0, 1, 0),
                                   Vector3(0, -1, 0), Vector3(0, 0, 0.5f), Vector3(0, 0, -0.5f)})
            Add(part.TransformPoint(tip));
    }
    Vector3 size() const { return hi - lo; }
};

TEST(HumanoidBody, DrawnPartsMakeAPersonOfItsHeightWithLimbsAlongTheirBones) {
    for (const float height : {1.8f, 1.5f}) {
        SCOPED_TRACE(height);
        AnimatorWorld w;
        GameObject* go = nullptr;
        HumanoidBody* body = nullptr;
        {
            World::NoWakeScope asleep(w.world());
            go = &w.world().CreateGameObject("Body");
            body = &go->AddComponent<HumanoidBody>();
            body->height = height;
        }
        w.world().Wake(*go);
        ASSERT_TRUE(body->built());

        Extent all;
        for (const HumanoidPart& p : body->parts())
            all.Add(*p.bodyPart);
        // Soles on the ground, the crown at the height; shoulder-wide and a foot's length deep.
        EXPECT_NEAR(all.lo.y, 0.0f, 0.01f * height);
        EXPECT_NEAR(all.hi.y, height, 0.01f * height);
        EXPECT_GT(all.size().x, 0.22f * height);
        EXPECT_LT(all.size().x, 0.28f * height);
        EXPECT_LT(all.size().z, 0.2f * height);

        // Each limb is drawn along its bone, from one joint to the next and about as thick as given.
        const auto joint = [&](HumanBodyBones b) { return body->bone(b)->position(); };
        const std::pair<HumanBodyBones, HumanBodyBones> limbs[] = {
            {HumanBodyBones::LeftUpperArm, HumanBodyBones::LeftLowerArm},
            {HumanBodyBones::RightLowerArm, HumanBodyBones::RightHand},
            {HumanBodyBones::LeftUpperLeg, HumanBodyBones::LeftLowerLeg},
            {HumanBodyBones::RightLowerLeg, HumanBodyBones::RightFoot}};
        for (const auto& [from, to] : limbs) {
            SCOPED_TRACE(HumanBodyBoneName(from));
            const HumanoidPart* part = nullptr;
            for (const HumanoidPart& p : body->parts())
                if (p.bone == from) part = &p;
            ASSERT_NE(part, nullptr);
            const Transform& t = *part->bodyPart;
            const Vector3 a = t.TransformPoint(Vector3(0, -1, 0)), b = t.TransformPoint(Vector3(0, 1, 0));
            const float boneLength = Distance(joint(from), joint(to));
            // The drawn ends reach past both joints by the part's radius.
            EXPECT_NEAR(Distance(a, b), boneLength + part->size.x, 1e-3f);
            EXPECT_LT(Distance((a + b) * 0.5f, (joint(from) + joint(to)) * 0.5f), 1e-3f);
            EXPECT_NEAR(
                Distance(t.TransformPoint(Vector3(0.5f, 0, 0)), t.TransformPoint(Vector3(-0.5f, 0, 0))),
                part->size.x, 1e-4f);
            EXPECT_GT(part->size.x, 0.04f * height);
        }
        // Hands hang beside the thighs, above the knees.
        Extent hand;
        for (const HumanoidPart& p : body->parts())
            if (p.bone == HumanBodyBones::LeftHand) hand.Add(*p.bodyPart);
        EXPECT_GT(hand.lo.y, joint(HumanBodyBones::LeftLowerLeg).y + 0.1f * height);
        EXPECT_LT(hand.lo.y, joint(HumanBodyBones::Hips).y - 0.1f * height);
    }
}

TEST(HumanoidBody, TheContentTemplateMakesAnimatedCharactersAndCopiesAdoptTheirBones) {
    AnimatorWorld w;
    const auto error = w.engine.levels().LoadLevelText(R"({"objects": [
        {"name": "Hero", "template": "Character", "position": [0, 0, 0]},
        {"name": "Extra", "template": "Character", "position": [4, 0, 0],
         "components": [{"type": "HumanoidBody", "height": 1.5}]} ]})",
                                                       "inline", "Test");
    ASSERT_FALSE(error) << error->ToString();
    GameObject* hero = w.world().Find("Hero");
    GameObject* extra = w.world().Find("Extra");
    ASSERT_TRUE(hero && extra);
    Animator* a = hero->GetComponent<Animator>();
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->hasController());
    EXPECT_TRUE(a->isHuman());
    EXPECT_NEAR(extra->GetComponent<Animator>()->humanScale(), 1.5f / 1.8f, 1e-3f);

    w.Frames(10);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Locomotion"));
    EXPECT_GT(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.0f);

    // A copy of a built character keeps one set of bones, and its animator drives the copy's.
    GameObject& copy = w.world().Instantiate(*hero, Vector3(0, 0, 8), QuaternionIdentity());
    EXPECT_EQ(CountNamed(copy.transform(), "Hips"), 1);
    EXPECT_EQ(CountNamed(copy.transform(), "Head Part"), 1);
    Animator* ca = copy.GetComponent<Animator>();
    ASSERT_NE(ca, nullptr);
    EXPECT_TRUE(ca->GetBoneTransform(HumanBodyBones::Head)->IsChildOf(copy.transform()));
    EXPECT_EQ(copy.GetComponent<HumanoidBody>()->parts().size(), static_cast<size_t>(kHumanBodyBoneCount));
    ca->SetBool("crouched", true);
    EXPECT_TRUE(w.FramesUntil(*ca, "Crouch", 60));
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Locomotion"));
}

} // namespace
} // namespace vorn::test
