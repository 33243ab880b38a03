#pragma once

// The widget classes the inspector is built from, chosen in one place.
#include "inspector/widgets/CollapsibleSectionHeader.h"
#include "inspector/widgets/InspectorTabButton.h"
#include "inspector/widgets/RightClickableSlider.h"
#include "inspector/widgets/ScrollForwarder.h"
#include "inspector/widgets/StepButton.h"
#include "inspector/widgets/TransportIconButton.h"

using InspectorSectionHeader = CollapsibleSectionHeader;
using InspectorParameterSlider = RightClickableSlider;
using InspectorTab = InspectorTabButton;
using InspectorIconButton = TransportIconButton;
using InspectorStepButton = StepButton;
