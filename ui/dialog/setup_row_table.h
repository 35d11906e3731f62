#pragma once
// The rows of both parameter trees, in display order: groups and parameters.
#include <cstdint>
#include <span>

struct TSetupRowDef {
    std::int32_t Parent;   ///< row number of the parent; 0 at the top level
    const char* GroupName; ///< null for a parameter row
    std::int32_t Tag;      ///< parameter index, or the group number
};

/// The 132 rows.
std::span<const TSetupRowDef> SetupRowTable();

// Group numbers that the visibility rules address.
inline constexpr std::int32_t kGroupFacetLighting = 10041;
inline constexpr std::int32_t kGroupDispersion = 100602;
inline constexpr std::int32_t kGroupSwing = 100601;
