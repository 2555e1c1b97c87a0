// Temperature constants shared by both simulators.
#pragma once

namespace tavrin {

inline constexpr double kKelvinOffset = 273.15;  // K at 0 degC

// K, 15 degC: temperature of the density that a state of charge of 100 % refers to.
inline constexpr double kSocReferenceTemp = 288.15;

}  // namespace tavrin
