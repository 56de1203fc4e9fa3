#pragma once
// Audio for gameplay: the AudioSource and AudioListener components, the AudioModule that runs
// them each frame, and underneath the handle-addressed AudioSystem with its clips and backends.
//
//   AudioSystem.h      sources by handle, listener, voices, backend choice
//   AudioClip.h        clips (WAV files, the synthesised library) and AudioClips::Get
//   AudioComponents.h  AudioSource, AudioListener
//   AudioModule.h      the engine module

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioComponents.h"
#include "engine/audio/AudioModule.h"
#include "engine/audio/AudioSystem.h"
