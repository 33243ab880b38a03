#pragma once

// The effects page reaches the shared widget by its former path.
#include "widgets/RightClickableSlider.h"
