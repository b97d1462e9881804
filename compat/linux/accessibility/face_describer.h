// The program's own words for its timer window, for screen readers on Linux.
#pragma once

#include "accessibility/accessibility.h"

namespace standin::accessibility {

Describer& TimerFaceDescriber();

}  // namespace standin::accessibility
