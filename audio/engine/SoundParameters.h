#pragma once

// The parameter table lives with the document (model/SoundParameters.h), so
// that the node builders read it as the engine and the interface do. Code
// that still includes it from here gets the same table.
#include "model/SoundParameters.h"
