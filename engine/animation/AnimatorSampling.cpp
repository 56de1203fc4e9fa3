// AnimatorInstance: blend weights, clip sampling, layer blending, events, root motion and the IK pass.

#include <algorithm>
#include <cmath>

#include "engine/animation/AnimatorInstance.h"
#include "engine/animation/Retarget.h"
#include "engine/animation/internal/AnimMath.h"

namespace vorn {

namespace {

// Turns playing animator states into a skeleton pose, fired events and root motion. Advance moves
// a playback's normalized time and collects the events and hip travel crossed in that step.
// SampleState adds the state's weighted clips to its layer's accumulators, and Compose then blends
// those sums over the rest pose, layer by layer. Sampling only adds, so the accumulators have to
// be cleared before each new round. BeginIKPass takes the composed pose to world space, and
// SolveIK applies the goals to it.
constexpr float kMinWeight = 1e-5f;
constexpr int kMaxLoopsPerUpdate = 64; // bounds event and root-motion work for tiny clips and huge dt

// Expects children sorted by rising threshold and a zeroed w, since only the one or two entries in
// use are written. Inputs outside the range clamp to the end children.
void Blend1DWeights(const Motion& m, float x, std::vector<float>& w) {
    const auto& ch = m.children;
    const std::size_t n = ch.size();
    if (x <= ch.front().threshold) {
        w[0] = 1.0f;
        return;
    }
    if (x >= ch.back().threshold) {
        w[n - 1] = 1.0f;
        return;
    }
    for (std::size_t i = 0; i + 1 < n; ++i) {
        // The first threshold above x closes the interval, which keeps the divisor above zero even
        // where two thresholds are equal. With thresholds 0, 2 and 6 and x = 3, t is 0.25, so
        // child 1 gets 0.75 and child 2 gets 0.25.
        if (x < ch[i + 1].threshold) {
            const float t = (x - ch[i].threshold) / (ch[i + 1].threshold - ch[i].threshold);
            w[i] = 1.0f - t;
            w[i + 1] = t;
            return;
        }
    }
}

// Gradient band interpolation: each child's influence falls off linearly towards every other child.
void FreeformWeights(const Motion& m, glm::vec2 p, std::vector<float>& w) {
    const auto& ch = m.children;
    const std::size_t n = ch.size();
    float total = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        float h = 1.0f;
        const glm::vec2 pi = ch[i].position;
        const glm::vec2 toP = p - pi;
        for (std::size_t j = 0; j < n; ++j) {
            if (j == i) continue;
            const glm::vec2 ij = ch[j].position - pi;
            // The dot ratio is how far p has moved from child i (0) towards child j (1), and the
            // most restrictive neighbour decides. With i at (0,0), j at (2,0) and p at (0.5,0), h
            // is 1 - 1/4 = 0.75. Child positions must differ, or the divisor is zero.
            h = std::min(h, 1.0f - glm::dot(toP, ij) / glm::dot(ij, ij));
        }
        w[i] = std::max(0.0f, h);
        total += w[i];
    }
    if (total > 1e-6f) {
        for (std::size_t i = 0; i < n; ++i)
            w[i] /= total;
        return;
    }
    // Too little influence is left to normalise, so the closest child plays alone; on a tie the
    // lower index wins.
    std::size_t nearest = 0;
    for (std::size_t i = 1; i < n; ++i)
        if (glm::dot(p - ch[i].position, p - ch[i].position) <
            glm::dot(p - ch[nearest].position, p - ch[nearest].position))
            nearest = i;
    std::fill(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(n), 0.0f);
    w[nearest] = 1.0f;
}

// One child per direction: the two children whose directions enclose the input share it (solved as
// p = a*A + b*B); a centre child takes what the ring does not.
void DirectionalWeights(const Motion& m, glm::vec2 p, std::vector<float>& w) {
    const auto& ch = m.children;
    const int n = static_cast<int>(ch.size());
    int centre = -1;
    for (int i = 0; i < n; ++i)
        if (glm::dot(ch[i].position, ch[i].position) <= 1e-12f) centre = i;
    // A zero input has no direction to search by, so the centre child takes it, or all children
    // share it equally.
    if (glm::dot(p, p) <= 1e-12f) {
        if (centre >= 0) {
            w[centre] = 1.0f;
        } else {
            for (int i = 0; i < n; ++i)
                w[i] = 1.0f / static_cast<float>(n);
        }
        return;
    }
    const float angle = std::atan2(p.y, p.x);
    int prev = -1, next = -1;
    float prevGap = 1e9f, nextGap = 1e9f;
    for (int i = 0; i < n; ++i) {
        if (i == centre) continue;
        float d = std::atan2(ch[i].position.y, ch[i].position.x) - angle; // counter-clockwise offset
        // Wrapping finds neighbours across the half-circle line: a child at -170 degrees and an
        // input at 170 differ by 20, not -340.
        d = anim::WrapPi(d);
        // A child lying exactly on the input direction passes both this test and the one below. It
        // becomes prev and next at once, and the single-direction branch then handles it.
        if (d >= 0.0f && d < nextGap) {
            nextGap = d;
            next = i;
        }
        if (d <= 0.0f && -d < prevGap) {
            prevGap = -d;
            prev = i;
        }
    }
    float a = 0.0f, b = 0.0f;
    if (prev >= 0 && next >= 0 && prev != next && prevGap + nextGap < anim::kPi) {
        const glm::vec2 A = ch[prev].position;
        const glm::vec2 B = ch[next].position;
        // Cramer's rule for the two unknowns. With A = (1,0), B = (0,2) and p = (0.5,0.5), det is
        // 2, a is 0.5 and b is 0.25, which leaves 0.25 for a centre child.
        const float det = A.x * B.y - A.y * B.x;
        if (std::fabs(det) > 1e-9f) {
            a = std::max(0.0f, (p.x * B.y - p.y * B.x) / det);
            b = std::max(0.0f, (A.x * p.y - A.y * p.x) / det);
        }
    } else {
        // The input points into a gap wider than half a circle: use the nearer direction alone.
        const int only = (prev >= 0 && (next < 0 || prevGap <= nextGap)) ? prev : next;
        if (only >= 0) {
            const glm::vec2 A = ch[only].position;
            a = std::max(0.0f, glm::dot(p, A) / glm::dot(A, A));
            prev = only;
            next = -1;
        }
    }
    float ring = a + b;
    // With no centre child the ring has to carry the full weight, and an input beyond the ring
    // must not exceed it. Both cases rescale a and b to add up to 1.
    if (centre < 0 || ring > 1.0f) {
        if (ring <= 1e-9f) {
            if (centre >= 0)
                w[centre] = 1.0f;
            else if (prev >= 0)
                w[prev] = 1.0f;
            return;
        }
        a /= ring;
        b /= ring;
        ring = 1.0f;
    }
    if (prev >= 0) w[prev] += a;
    if (next >= 0) w[next] += b;
    if (centre >= 0) w[centre] += 1.0f - ring;
}

// Floors rather than truncates, so negative input wraps forwards: -0.25 gives 0.75.
float Fraction(float x) {
    return x - std::floor(x);
}

} // namespace

// The sums start from all-zero quaternions, not identity, because SampleClip adds to them and an
// identity start would pull the result towards no rotation.
void AnimatorInstance::BoneAccum::Clear() {
    rotation.fill(glm::quat(0.0f, 0.0f, 0.0f, 0.0f));
    rotationWeight.fill(0.0f);
    hips = glm::vec3(0.0f);
    hipsWeight = 0.0f;
}

void AnimatorInstance::ComputeWeights(const AnimatorStateDef& state, std::vector<float>& w) const {
    const Motion& m = state.motion;
    // The helpers rely on this: Blend1DWeights writes only the entries it uses, and
    // DirectionalWeights adds to its ring entries.
    std::fill(w.begin(), w.end(), 0.0f);
    if (m.kind == MotionKind::Clip) {
        w[0] = 1.0f;
        return;
    }
    const float x = params_[m.parameterX].f;
    if (m.kind == MotionKind::Blend1D) {
        Blend1DWeights(m, x, w);
        return;
    }
    const glm::vec2 p(x, params_[m.parameterY].f);
    if (m.kind == MotionKind::Freeform)
        FreeformWeights(m, p, w);
    else
        DirectionalWeights(m, p, w);
}

// Weighted average of the child lengths, so that blended clips share one normalized clock: 1.0 s
// and 0.6 s at half weight each give 0.8 s.
float AnimatorInstance::MotionLength(const AnimatorStateDef& state, const std::vector<float>& w) const {
    const Motion& m = state.motion;
    if (m.kind == MotionKind::Clip) return clips_[m.clip].clip->length;
    float length = 0.0f;
    float total = 0.0f;
    for (std::size_t i = 0; i < m.children.size(); ++i) {
        length += w[i] * clips_[m.children[i].clip].clip->length;
        total += w[i];
    }
    return total > 1e-6f ? length / total : clips_[m.children.front().clip].clip->length;
}

// A blend loops or not according to its first child alone.
bool AnimatorInstance::MotionLoops(const AnimatorStateDef& state) const {
    const Motion& m = state.motion;
    return clips_[m.kind == MotionKind::Clip ? m.clip : m.children.front().clip].clip->loop;
}

float AnimatorInstance::StateSpeed(const AnimatorStateDef& state) const {
    return state.speed * (state.speedParameter >= 0 ? params_[state.speedParameter].f : 1.0f);
}

void AnimatorInstance::Advance(int layer, Playback& p, float dt, float weight) {
    const AnimatorStateDef& state = controller_->layers[layer].states[p.state];
    // Comes first because the motion length and the shares of events and root motion below are
    // derived from these weights.
    ComputeWeights(state, p.weights);
    const float length = MotionLength(state, p.weights);
    p.prevTime = p.time;
    // Time counts passes, not seconds: 0.1 s at speed 2 in a 0.8 s motion adds 0.25. It is not
    // wrapped here, so the whole part tells the loops apart.
    if (length > 1e-6f) p.time += dt * StateSpeed(state) / length;
    // Only the first step after entry may fire an event lying exactly at the starting time.
    const bool includeStart = p.fresh;
    p.fresh = false;

    const Motion& m = state.motion;
    if (weight > kMinWeight) {
        if (m.kind == MotionKind::Clip) {
            CollectEvents(layer, clips_[m.clip], p.prevTime, p.time, includeStart, dt, weight);
        } else {
            // Only the heaviest child fires events, so a blend of two walks does not double the
            // footsteps. Root motion below is instead shared among the children.
            std::size_t heaviest = 0;
            for (std::size_t i = 1; i < m.children.size(); ++i)
                if (p.weights[i] > p.weights[heaviest]) heaviest = i;
            CollectEvents(layer, clips_[m.children[heaviest].clip], p.prevTime, p.time, includeStart, dt,
                          weight * p.weights[heaviest]);
        }
    }
    if (layer == 0 && weight > kMinWeight) {
        if (m.kind == MotionKind::Clip) {
            AccumulateRootMotion(clips_[m.clip], p.prevTime, p.time, weight);
        } else {
            for (std::size_t i = 0; i < m.children.size(); ++i)
                if (p.weights[i] > kMinWeight)
                    AccumulateRootMotion(clips_[m.children[i].clip], p.prevTime, p.time,
                                         weight * p.weights[i]);
        }
    }
}

// Fires events in the half-open range (from, to], so one on the boundary between two updates fires
// once. includeStart closes the left end. Time running backwards fires nothing.
void AnimatorInstance::CollectEvents(int layer, const ClipBinding& binding, float from, float to,
                                     bool includeStart, float dt, float weight) {
    const AnimationClip& clip = *binding.clip;
    if (clip.events.empty() || to < from || (to == from && !includeStart)) return;
    const float span = to - from;
    auto fire = [&](const AnimationEvent& e, float x) {
        FiredAnimationEvent fired;
        fired.event = &e;
        fired.clip = &clip;
        fired.layer = layer;
        fired.weight = weight;
        // Places the event inside the update: going from 0.9 to 1.2, an event at 1.1 lands at two
        // thirds of dt.
        fired.timeInUpdate = span > 0.0f ? (x - from) / span * dt : 0.0f;
        // A full buffer drops the newcomer and counts it, even when it would sort before stored
        // events.
        if (eventCount_ >= events_.size()) {
            ++eventsDropped_;
            return;
        }
        // Insert in time order; equal times keep arrival order (layer, then state).
        std::size_t at = eventCount_;
        while (at > 0 && events_[at - 1].timeInUpdate > fired.timeInUpdate) {
            events_[at] = events_[at - 1];
            --at;
        }
        events_[at] = fired;
        ++eventCount_;
    };
    auto inside = [&](float x) { return (x > from || (includeStart && x >= from)) && x <= to; };
    if (clip.loop) {
        const float first = std::floor(from);
        // Counts the passes touched, the partial ones included: 0.9 to 2.2 visits loops 0, 1 and
        // 2.
        const int loops = std::min(kMaxLoopsPerUpdate, static_cast<int>(std::floor(to) - first) + 1);
        for (int k = 0; k < loops; ++k)
            for (const AnimationEvent& e : clip.events) {
                const float x = first + static_cast<float>(k) + e.time / clip.length;
                if (inside(x)) fire(e, x);
            }
    } else {
        // After a one-shot clip has ended both bounds are 1, so with includeStart off the range is
        // empty and nothing fires again.
        const float a = std::clamp(from, 0.0f, 1.0f);
        const float b = std::clamp(to, 0.0f, 1.0f);
        for (const AnimationEvent& e : clip.events) {
            const float x = e.time / clip.length;
            if ((x > a || (includeStart && x >= a)) && x <= b) fire(e, x);
        }
    }
}

void AnimatorInstance::AccumulateRootMotion(const ClipBinding& binding, float from, float to, float weight) {
    const AnimationClip& clip = *binding.clip;
    if (!clip.rootMotion || to <= from) return;
    const float L = clip.length;
    float ta, tb;
    if (clip.loop) {
        ta = from * L;
        tb = to * L;
    } else {
        ta = std::clamp(from, 0.0f, 1.0f) * L;
        tb = std::clamp(to, 0.0f, 1.0f) * L;
        if (tb <= ta) return;
    }
    // When the clip keeps its rotation in the pose this stays 0, matching SampleClip, which then
    // leaves the hips' yaw alone.
    auto yawAt = [&](float t) {
        return binding.hipsRotation && clip.rootRotation ? anim::YawOf(binding.hipsRotation->Sample(t))
                                                         : 0.0f;
    };
    auto groundAt = [&](float t) {
        const glm::vec3 h = clip.hipsPosition.Empty() ? binding.startHips : clip.hipsPosition.Sample(t);
        return glm::vec3(h.x, 0.0f, h.z);
    };
    glm::vec3 position(0.0f);
    float yaw = 0.0f;
    // Split at loop seams; each piece is expressed in the root frame at its start, then chained.
    float k = clip.loop ? std::floor(ta / L) : 0.0f;
    // Time inside the current pass. For L = 2 and normalized 0.75 to 1.25, ta is 1.5 and tb is
    // 2.5, so the pieces run from 1.5 to 2.0 and from 0 to 0.5.
    float s0 = ta - k * L;
    for (int i = 0; i < kMaxLoopsPerUpdate; ++i) {
        const float segEnd = clip.loop ? std::min(tb, (k + 1.0f) * L) : tb;
        const float s1 = std::clamp(segEnd - k * L, 0.0f, L);
        s0 = std::clamp(s0, 0.0f, L);
        const float y0 = yawAt(s0);
        // Removing y0 expresses the step relative to the facing at the start of the piece. The
        // next line turns it by the yaw gathered so far, so a curved path continues across the
        // seam.
        const glm::vec3 local = anim::YawRotation(-y0) * (groundAt(s1) - groundAt(s0));
        position += anim::YawRotation(yaw) * local;
        yaw += anim::WrapPi(yawAt(s1) - y0);
        if (!clip.loop || segEnd >= tb) break;
        k += 1.0f;
        s0 = 0.0f;
    }
    deltaPosition_ += position * weight;
    deltaYaw_ += yaw * weight;
}

// Samples the children at one shared normalized time, which keeps clips of different lengths in
// step. A negative state index adds nothing.
void AnimatorInstance::SampleState(int layer, Playback& p, float weight) {
    if (weight <= kMinWeight || p.state < 0) return;
    LayerState& L = layers_[layer];
    const AnimatorStateDef& state = controller_->layers[layer].states[p.state];
    const Motion& m = state.motion;
    if (m.kind == MotionKind::Clip) {
        SampleClip(L, layer, clips_[m.clip], p.time, weight);
        return;
    }
    // Weights of the current parameter values (a state entered this update has none yet).
    std::vector<float>& w = p.weights;
    ComputeWeights(state, w);
    for (std::size_t i = 0; i < m.children.size(); ++i)
        if (w[i] > kMinWeight) SampleClip(L, layer, clips_[m.children[i].clip], p.time, weight * w[i]);
}

void AnimatorInstance::SampleClip(LayerState& L, int layerIndex, const ClipBinding& b, float normalizedTime,
                                  float weight) {
    const AnimationClip& clip = *b.clip;
    const float t = clip.loop ? Fraction(normalizedTime) * clip.length
                              : std::clamp(normalizedTime, 0.0f, 1.0f) * clip.length;
    BoneAccum& acc = L.accum;
    for (std::size_t k = 0; k < clip.rotations.size(); ++k) {
        const int hb = b.trackBones[k];
        if (hb < 0) continue;
        glm::quat q = clip.rotations[k].curve.Sample(t);
        // Only the turn since startYaw is taken out: a clip that began at 10 degrees and is now at
        // 40 is turned back by 30, keeping its initial heading.
        if (clip.rootMotion && clip.rootRotation && hb == static_cast<int>(HumanBodyBones::Hips))
            q = anim::YawRotation(-(anim::YawOf(q) - b.startYaw)) * q; // the yaw went to root motion
        glm::quat& sum = acc.rotation[hb];
        // q and -q are the same rotation, but summed with opposite signs they would cancel out.
        if (acc.rotationWeight[hb] > 0.0f) q = anim::Align(q, sum);
        sum =
            glm::quat(sum.w + q.w * weight, sum.x + q.x * weight, sum.y + q.y * weight, sum.z + q.z * weight);
        acc.rotationWeight[hb] += weight;
    }
    if (!clip.hipsPosition.Empty()) {
        glm::vec3 h = clip.hipsPosition.Sample(t);
        if (clip.rootMotion) {
            h.x = b.startHips.x; // the ground travel went to root motion
            h.z = b.startHips.z;
        }
        acc.hips += h * weight;
        acc.hipsWeight += weight;
    }
    const std::size_t paramCount = params_.size();
    for (std::size_t k = 0; k < clip.floats.size(); ++k) {
        const int p = b.trackParams[k];
        if (p < 0) continue;
        // One row of parameters per layer: with 10 parameters, parameter 3 of layer 2 sits at
        // index 23.
        const std::size_t at =
            static_cast<std::size_t>(layerIndex) * paramCount + static_cast<std::size_t>(p);
        curveValue_[at] += clip.floats[k].curve.Sample(t) * weight;
        curveSeen_[at] = 1;
    }
}

void AnimatorInstance::Compose() {
    const Skeleton& s = *skeleton_;
    // An imported rig blends in canonical form and takes the result through its retarget.
    const HumanoidRetarget* rt = s.retarget && !s.retarget->identity ? s.retarget.get() : nullptr;
    if (rt) {
        canonical_.local.fill(anim::Identity());
        canonical_.hips = rt->hipsRest;
    } else {
        // Starts from rest so that layers do not blend onto the previous result. Bones outside the
        // humanoid map are left as they are.
        for (int hb = 0; hb < kHumanBodyBoneCount; ++hb) {
            const int bone = s.humanoid[hb];
            if (bone >= 0) pose_.local[bone] = s.rest[bone];
        }
    }
    const int hipsBone = s.Bone(HumanBodyBones::Hips);
    for (int l = 0; l < LayerCount(); ++l) {
        const float w = GetLayerWeight(l);
        if (w <= kMinWeight) continue;
        const bool upperOnly = controller_->layers[l].mask == BodyMask::UpperBody;
        const BoneAccum& acc = layers_[l].accum;
        for (int hb = 0; hb < kHumanBodyBoneCount; ++hb) {
            const int bone = s.humanoid[hb];
            const float c = acc.rotationWeight[hb];
            // Without a retarget this test also protects the s.rest[bone] lookup below from a
            // negative index.
            if ((bone < 0 && !rt) || c <= kMinWeight) continue;
            if (upperOnly && !IsUpperBodyBone(static_cast<HumanBodyBones>(hb))) continue;
            const glm::quat q =
                anim::NormalizeOr(acc.rotation[hb], rt ? anim::Identity() : s.rest[bone].rotation);
            // A bone covered by part of the layer's weight moves only that far: layer weight 0.8
            // and coverage 0.5 give 0.4, and the layers below keep the rest.
            const float f = w * std::min(c, 1.0f);
            glm::quat& out = rt ? canonical_.local[hb] : pose_.local[bone].rotation;
            out = f >= 0.9999f ? q : anim::Slerp(out, q, f);
        }
        if ((rt || hipsBone >= 0) && !upperOnly && acc.hipsWeight > kMinWeight) {
            // The hips have their own weight because some clips have no hips track; dividing by it
            // averages just those that do.
            const glm::vec3 h = acc.hips / acc.hipsWeight;
            const float f = w * std::min(acc.hipsWeight, 1.0f);
            glm::vec3& out = rt ? canonical_.hips : pose_.local[hipsBone].position;
            out += (h - out) * f;
        }
    }
    if (rt) CanonicalToSkeleton(s, *rt, canonical_, pose_, retargetWorld_);
}

// --- IK -----------------------------------------------------------------------------------------

void AnimatorInstance::BeginIKPass(const RigidTransform& root) {
    // Kept because SolveIK and BoneWorld use the same root. The pose has to be composed before
    // this call, as the world pose and the goals are derived from it.
    root_ = root;
    ComputeWorldPose(*skeleton_, pose_, root_, world_);
    ResetIKGoals(*skeleton_, world_, goals_);
}

// Works on the root, goals and world pose left by BeginIKPass, so that call comes first.
void AnimatorInstance::SolveIK() {
    ApplyIKGoals(*skeleton_, root_, goals_, pose_, world_);
}

// Falls back to the root when the skeleton lacks the bone or world_ does not reach its index.
RigidTransform AnimatorInstance::BoneWorld(HumanBodyBones bone) const {
    const int b = skeleton_->Bone(bone);
    return b >= 0 && b < static_cast<int>(world_.size()) ? world_[b] : root_;
}

} // namespace vorn
