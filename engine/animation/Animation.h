#pragma once
// Animation: the data side of character animation, independent of the scene.
//
// Index
//   Skeleton.h            HumanBodyBones, Skeleton (bones, rest pose, humanoid map), Pose, RigidTransform
//   AnimationClip.h       curves, clips (bone rotations, hips position, float curves, events), clip files
//   AnimatorController.h  controller asset: parameters, layers, states, blend trees, transitions; loading
//   AnimatorInstance.h    runtime: parameters, Play/CrossFade, Update -> pose, root motion, events, IK pass
//   IK.h                  two-bone IK, look-at, IKGoals
//   HumanoidFactory.h     the demo character's procedural humanoid skeleton and body shapes
//
// Conventions: left-handed, +X right, +Y up, +Z forward; metres, seconds; quaternions (x, y, z, w)
// with `a * b` applying b first; Euler degrees in files are applied Z, then X, then Y.

#include "engine/animation/AnimationClip.h"
#include "engine/animation/AnimatorController.h"
#include "engine/animation/AnimatorInstance.h"
#include "engine/animation/HumanoidFactory.h"
#include "engine/animation/IK.h"
#include "engine/animation/Skeleton.h"
