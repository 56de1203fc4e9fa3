#pragma once
// The render subsystem for gameplay: cameras, image effects, meshes, lights, effects, screen, sprites
// and the render module. The server underneath is Renderer.h.

#include "engine/render/Camera.h"
#include "engine/render/Effects.h"
#include "engine/render/Lighting.h"
#include "engine/render/Material.h"
#include "engine/render/MaterialField.h"
#include "engine/render/MeshComponents.h"
#include "engine/render/RenderModule.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Screen.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/Sprites.h"
