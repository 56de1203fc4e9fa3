// Whatever a ramp throws stays in the Hub: the yard's ramps face the north wall, and a crate a car pushes
// up one leaves its top at about 12 m/s upwards and 19 m/s on, enough to clear the 3 m wall by metres.

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "apps/vorn/Modules.h"
#include "engine/core/Time.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Scene.h"

namespace vorn::test {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kHalfWidth = 40.5f;  ///< the outer faces of the perimeter walls east, west and north
constexpr float kSouthEnd = -150.5f; ///< the outer face of the south wall, beyond the circuit's field

struct Launch {
    const char* object;
    Vector3 from;
    Vector3 velocity; ///< m/s
};

void PrintTo(const Launch& l, std::ostream* os) {
    *os << l.object << " from (" << l.from.x << ", " << l.from.y << ", " << l.from.z << ")";
}

class HubBounds : public ::testing::TestWithParam<Launch> {};

TEST_P(HubBounds, ARampNeverThrowsABodyOutOfTheLevel) {
    const Launch& launch = GetParam();
    Time::SetTimeScale(1);
    Engine engine{EngineSettings{true, true}};
    AddGameModules(engine);
    const auto error = engine.levels().LoadLevel("Hub");
    ASSERT_FALSE(error) << error->ToString();
    engine.Tick(kFrame);

    GameObject* body = engine.world().Find(launch.object);
    ASSERT_NE(body, nullptr) << launch.object;
    auto* rigid = body->GetComponent<Rigidbody>();
    ASSERT_NE(rigid, nullptr);
    body->transform().SetPositionAndRotation(launch.from, QuaternionIdentity());
    rigid->SetVelocity(launch.velocity);
    float highest = 0;
    for (int i = 0; i < 8 * 60; ++i) {
        engine.Tick(kFrame);
        const Vector3 p = body->transform().position();
        highest = std::max(highest, p.y);
        ASSERT_TRUE(std::fabs(p.x) < kHalfWidth && p.z < kHalfWidth && p.z > kSouthEnd && p.y > -1)
            << launch.object << " thrown from (" << launch.from.x << ", " << launch.from.y << ", "
            << launch.from.z << ") left the level at frame " << i << " (" << p.x << ", " << p.y << ", " << p.z
            << ")";
    }
    EXPECT_GT(highest, 6.0f) << "it flew above the wall's top";
}

INSTANTIATE_TEST_SUITE_P(YardRamps, HubBounds,
                         ::testing::Values(Launch{"Crate 6", Vector3(8, 4, 13), Vector3(-3, 12, 19)},
                                           Launch{"Crate 6", Vector3(13, 5, 13), Vector3(0, 16, 22)},
                                           Launch{"Car", Vector3(8, 4, 13), Vector3(1, 9, 14)},
                                           Launch{"Crate 1", Vector3(-25, 2, 0), Vector3(-20, 12, 0)},
                                           Launch{"Crate 1", Vector3(0, 2, -25), Vector3(0, 14, -22)},
                                           Launch{"Crate 1", Vector3(25, 2, 0), Vector3(25, 12, 0)}));

} // namespace
} // namespace vorn::test
