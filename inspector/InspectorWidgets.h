#pragma once

// The widget classes the inspector's sections are built from.
#include "inspector/widgets/CollapsibleSectionHeader.h"
#include "inspector/widgets/InspectorTabButton.h"
#include "inspector/widgets/RightClickableSlider.h"
#include "inspector/widgets/ScrollForwarder.h"
#include "inspector/widgets/StepButton.h"
#include "inspector/widgets/TransportIconButton.h"
