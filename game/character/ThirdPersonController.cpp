#include "game/character/ThirdPersonController.h"
