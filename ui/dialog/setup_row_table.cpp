#include "ui/dialog/setup_row_table.h"

namespace {

constexpr TSetupRowDef kRows[] = {
    {0, nullptr, 0},   // Preview Quality
    {0, nullptr, 2},   // Cut Alpha Channel
    {0, nullptr, 1},   // Object Type
    {0, "Position", 1001},
    {3, nullptr, 7},   // Center X
    {3, nullptr, 8},   // Center Y
    {3, nullptr, 4},   // Direction X
    {3, nullptr, 5},   // Direction Y
    {3, nullptr, 6},   // Direction Z
    {3, nullptr, 29},  // Transposition
    {0, "Geometry", 1002},
    {10, nullptr, 3},  // Size
    {10, nullptr, 10}, // Inner Size
    {10, nullptr, 23}, // Proportion
    {10, nullptr, 24}, // Proportion 2
    {10, nullptr, 11}, // Height
    {10, nullptr, 19}, // Skew
    {10, nullptr, 20}, // Cubature
    {10, nullptr, 21}, // ZigZag
    {10, nullptr, 22}, // Amplitude
    {10, nullptr, 9},  // Vertex Count
    {10, nullptr, 12}, // Side Height
    {10, nullptr, 13}, // Back Height
    {10, nullptr, 14}, // Base
    {10, nullptr, 15}, // Back Base
    {10, nullptr, 16}, // Peak 1
    {10, nullptr, 17}, // Peak 2
    {10, nullptr, 18}, // Bevel
    {10, nullptr, 25}, // Perspective
    {10, nullptr, 26}, // Vertex Noise
    {10, nullptr, 27}, // Noise Frequency
    {10, nullptr, 28}, // Rose Type 2
    {10, nullptr, 30}, // Show Back Faces
    {0, "Optics", 1003},
    {33, nullptr, 31}, // Refraction
    {33, nullptr, 32}, // Curvature
    {33, nullptr, 33}, // Aberration
    {33, nullptr, 34}, // Color
    {0, "Lighting", 1004},
    {38, nullptr, 44}, // Light Type
    {38, nullptr, 35}, // Color
    {38, nullptr, 36}, // Direction
    {38, nullptr, 37}, // Declination
    {38, nullptr, 38}, // Size
    {38, nullptr, 39}, // Intensity
    {38, "Facet Lighting", 10041},
    {45, nullptr, 45}, // Facet Light Type
    {45, nullptr, 40}, // Facet Light Color
    {45, nullptr, 41}, // Facet Light Direction
    {45, nullptr, 42}, // Facet Light Declination
    {45, nullptr, 43}, // Facet Light Intensity
    {38, "Highlighting", 10042},
    {51, nullptr, 46}, // Declination
    {51, nullptr, 47}, // Size
    {51, nullptr, 48}, // Intensity
    {51, nullptr, 49}, // Rotation
    {51, nullptr, 50}, // Surface Curvature
    {51, nullptr, 51}, // Declination Correction
    {51, nullptr, 52}, // Size Correction
    {51, nullptr, 53}, // Shine Correction
    {51, nullptr, 54}, // Highlight Type
    {0, "Mirror", 1005},
    {61, nullptr, 63}, // Source
    {61, nullptr, 61}, // Mirror Model
    {61, nullptr, 62}, // Tessellation
    {61, nullptr, 59}, // Offset X
    {61, nullptr, 60}, // Offset Y
    {61, nullptr, 58}, // Source Curvature
    {61, nullptr, 55}, // Blend
    {61, nullptr, 56}, // Blend in Screen Mode
    {61, nullptr, 57}, // Blend Depending on  Thickness
    {0, "Particle System", 1006},
    {71, nullptr, 64}, // Particles
    {71, nullptr, 65}, // Z-Buffer
    {71, nullptr, 68}, // Emitter Behavior
    {71, nullptr, 66}, // Seed of Random
    {71, nullptr, 69}, // Center X
    {71, nullptr, 70}, // Center Y
    {71, nullptr, 71}, // Width
    {71, nullptr, 72}, // Direction
    {71, nullptr, 73}, // Density
    {71, nullptr, 74}, // Speed
    {71, nullptr, 76}, // Birth Time
    {71, nullptr, 75}, // Loft Time
    {71, "Dispersion", 100602},
    {84, nullptr, 67}, // Object Type Dispersion
    {84, "Size", 1006021},
    {86, nullptr, 95}, // Size Dispersion
    {86, nullptr, 96}, // Size Change Speed
    {84, "Inner Size", 1006022},
    {89, nullptr, 97}, // Inner Size Dispersion
    {89, nullptr, 98}, // Inner Size Change Speed
    {84, "Proportion", 1006023},
    {92, nullptr, 99},  // Proportion Dispersion
    {92, nullptr, 100}, // Proportion Change Speed
    {84, "Lens Color", 1006024},
    {95, nullptr, 101}, // Color Dispersion
    {95, nullptr, 102}, // Color Change Speed
    {84, "Height", 1006025},
    {98, nullptr, 103}, // Height Dispersion
    {98, nullptr, 104}, // Height Change Speed
    {84, nullptr, 105}, // Base Dispersion
    {84, nullptr, 106}, // Bevel Dispersion
    {84, nullptr, 107}, // ZigZag Dispersion
    {84, nullptr, 108}, // Cubature Dispersion
    {84, nullptr, 109}, // Amplitude Dispersion
    {84, nullptr, 110}, // Vertex Count Dispersion
    {71, "Swing", 100601},
    {107, "Emitter", 10061},
    {108, nullptr, 77}, // Emitter Swing
    {108, nullptr, 83}, // Swing Amplitude
    {108, nullptr, 82}, // Swing Speed
    {107, "Depth", 10062},
    {112, nullptr, 81}, // Link Swing Depth to Size
    {112, nullptr, 85}, // Depth Swing Amplitude
    {112, nullptr, 84}, // Depth Swing Speed
    {107, "Skew", 10063},
    {116, nullptr, 92}, // Skew Type
    {116, nullptr, 93}, // Skew Amplitude
    {116, nullptr, 94}, // Skew Speed
    {107, "X-Rotation", 10064},
    {120, nullptr, 78}, // X-Rotation Type
    {120, nullptr, 86}, // X-Rotation Amplitude
    {120, nullptr, 87}, // X-Rotation Speed
    {107, "Y-Rotation", 10065},
    {124, nullptr, 79}, // Y-Rotation Type
    {124, nullptr, 88}, // Y-Rotation Amplitude
    {124, nullptr, 89}, // Y-Rotation Speed
    {107, "Z-Rotation", 10066},
    {128, nullptr, 80}, // Z-Rotation Type
    {128, nullptr, 90}, // Z-Rotation Amplitude
    {128, nullptr, 91}, // Z-Rotation Speed
};
static_assert(sizeof kRows / sizeof kRows[0] == 132);

} // namespace

std::span<const TSetupRowDef> SetupRowTable() {
    return kRows;
}
