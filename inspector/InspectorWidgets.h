#pragma once

// The widget classes the inspector is built from, chosen in one place.
#include "inspector/standins/IconButtonStandIn.h"
#include "inspector/standins/ParameterSliderStandIn.h"
#include "inspector/standins/SectionHeaderStandIn.h"
#include "inspector/standins/StepButtonStandIn.h"
#include "inspector/standins/TabButtonStandIn.h"

using InspectorSectionHeader = SectionHeaderStandIn;
using InspectorParameterSlider = ParameterSliderStandIn;
using InspectorTab = TabButtonStandIn;
using InspectorIconButton = IconButtonStandIn;
using InspectorStepButton = StepButtonStandIn;
