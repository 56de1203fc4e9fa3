#pragma once
// Everything a component author needs: objects, components, the world, the engine, reflection
// and the content field types.

#include "engine/core/Layers.h"
#include "engine/core/Ref.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/math/Math.h"
#include "engine/platform/Log.h"
#include "engine/scene/Component.h"
#include "engine/scene/Engine.h"
#include "engine/scene/FieldTraits.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/LevelManager.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"
