#pragma once
// The fixed permission names, by position (see permissionnametable.cpp).

namespace permissionnametable {

inline constexpr int kCount = 245;
extern const char* const kNames[kCount];

// Positions the interface uses by name.
inline constexpr int kGroupModifyPower = 159;  // "i_group_modify_power"

}  // namespace permissionnametable
