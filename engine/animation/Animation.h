#pragma once
// Animation: character animation -- the scene components on top, the data side underneath.
//
// Index
//   Animator.h            Animator component (controller by name, parameters, states, root motion,
//                         IK goals, look-at, body position, events), AnimatorUpdateMode
//   AnimationModule.h     the engine module that runs the animators (stage Animate / fixed step)
//   HumanoidBody.h        the demo character's procedural body (bone objects and shaped parts)
//   Skeleton.h            HumanBodyBones, Skeleton (bones, rest pose, humanoid map), SkeletonPose,
//   RigidTransform AnimationClip.h       curves, clips (bone rotations, hips position, float curves, events),
//   clip files AnimatorController.h  controller asset: parameters, layers, states, blend trees, transitions;
//   loading AnimatorInstance.h    runtime: parameters, Play/CrossFade, Update -> pose, root motion, events,
//   IK pass IK.h                  two-bone IK, look-at, IKGoals HumanoidFactory.h     the demo character's
//   procedural humanoid skeleton and body shapes
//
// Conventions: left-handed, +X right, +Y up, +Z forward; metres, seconds; quaternions (x, y, z, w)
// with `a * b` applying b first; Euler degrees in files are applied Z, then X, then Y.

#include "engine/animation/AnimationClip.h"
#include "engine/animation/AnimationModule.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/animation/AnimatorInstance.h"
#include "engine/animation/HumanoidBody.h"
#include "engine/animation/HumanoidFactory.h"
#include "engine/animation/IK.h"
#include "engine/animation/Skeleton.h"
