#pragma once

// The widget classes the inspector is built from, chosen in one place.
#include "widgets/CollapsibleSectionHeader.h"
#include "widgets/InspectorTabButton.h"
#include "widgets/RightClickableSlider.h"
#include "widgets/ScrollForwarder.h"
#include "widgets/StepButton.h"
#include "widgets/TransportIconButton.h"

using InspectorSectionHeader = CollapsibleSectionHeader;
using InspectorParameterSlider = RightClickableSlider;
using InspectorTab = InspectorTabButton;
using InspectorIconButton = TransportIconButton;
using InspectorStepButton = StepButton;
