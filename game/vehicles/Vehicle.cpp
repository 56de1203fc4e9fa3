#include "game/vehicles/Vehicle.h"
