#pragma once

// The settings record of one effect instance: a fixed byte image that the host
// stores with the project and that preset files copy track by track. Every
// field and gap is spelled out; the layout is naturally aligned, so the
// compiler adds no padding (the asserts below prove it) and fields can be
// bound to references, unlike members of a pragma-packed struct.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "params/round_value.h"

static_assert(std::endian::native == std::endian::little, "settings images are little-endian");
static_assert(sizeof(double) == 8 && sizeof(float) == 4, "settings images hold IEEE binary64 and binary32");

inline constexpr int kParamCount = 111;
inline constexpr int kMaxKeys = 255;

// Value kinds (TParamTrack::Kind).
inline constexpr int32_t kKindNumber = 0;
inline constexpr int32_t kKindInteger = 1;
inline constexpr int32_t kKindChoice = 2;
inline constexpr int32_t kKindFlag = 3;
inline constexpr int32_t kKindColour = 4;
inline constexpr int32_t kKindAngle = 5;

// Interpolation codes (TParamTrack::Interpolation).
inline constexpr int32_t kInterpLinear = 0;
inline constexpr int32_t kInterpHold = 1;
inline constexpr int32_t kInterpSpline = 2;

// One parameter: name, kind, range, static value and up to 255 keyframes.
struct TParamTrack {
    char Name[32];        // NUL-terminated catalogue name
    int32_t Kind;         // kKind*
    uint8_t Reserved36;   // written as 0
    uint8_t Animatable;   // 1 if the parameter can carry keyframes
    uint8_t KeyframingOn; // 1 when keyframing is switched on
    uint8_t Reserved39;
    int32_t KeyCount;          // 0..255; readers clamp a stored count into that range
    int32_t Interpolation;     // kInterp*
    int32_t KeyTime[kMaxKeys]; // frames, strictly increasing
    uint8_t Reserved1068[4];
    double KeyValue[kMaxKeys];
    uint8_t Reserved3112[8];
    double Reserved3120; // written as 0.0
    double Value;        // static value; also the value last entered
    double MinValue;
    double MaxValue;
    double DefaultValue; // catalogue default, never changed after defaulting
};

static_assert(std::is_standard_layout_v<TParamTrack> && std::is_trivially_copyable_v<TParamTrack>);
static_assert(sizeof(TParamTrack) == 3160);
static_assert(alignof(TParamTrack) == 8);
static_assert(offsetof(TParamTrack, Name) == 0);
static_assert(offsetof(TParamTrack, Kind) == 32);
static_assert(offsetof(TParamTrack, Reserved36) == 36);
static_assert(offsetof(TParamTrack, Animatable) == 37);
static_assert(offsetof(TParamTrack, KeyframingOn) == 38);
static_assert(offsetof(TParamTrack, Reserved39) == 39);
static_assert(offsetof(TParamTrack, KeyCount) == 40);
static_assert(offsetof(TParamTrack, Interpolation) == 44);
static_assert(offsetof(TParamTrack, KeyTime) == 48);
static_assert(offsetof(TParamTrack, Reserved1068) == 1068);
static_assert(offsetof(TParamTrack, KeyValue) == 1072);
static_assert(offsetof(TParamTrack, Reserved3112) == 3112);
static_assert(offsetof(TParamTrack, Reserved3120) == 3120);
static_assert(offsetof(TParamTrack, Value) == 3128);
static_assert(offsetof(TParamTrack, MinValue) == 3136);
static_assert(offsetof(TParamTrack, MaxValue) == 3144);
static_assert(offsetof(TParamTrack, DefaultValue) == 3152);

struct TIntRect {
    int32_t Left, Top, Right, Bottom;
};
static_assert(sizeof(TIntRect) == 16);

inline constexpr int kTreeStateCount = 222;
inline constexpr int kGradientPathSize = 1031;

// The fixed part of the settings handle. Tracks 0 and 1, 2..63 and 64..110
// sit in three runs separated by ModelLoaded and the gradient fields; use
// TrackAt() rather than the run arrays to address a track by catalogue index.
struct TLensSettings {
    TIntRect PlayerRect;   // preview player window
    TIntRect DialogRect;   // setup dialog
    TIntRect TimelineRect; // timeline window
    uint8_t AutoUpdate;    // player "Auto Update", 1 = checked
    uint8_t FramesDisplay; // 0 = time code, 1 = frames
    uint8_t Reserved50[2];
    int32_t PlayStart; // player's play range
    int32_t PlayEnd;
    int32_t TreeItemState[kTreeStateCount];     // parameter tree row states, 0 = not stored
    int32_t TimelineItemState[kTreeStateCount]; // timeline tree row states, 0 = not stored
    uint8_t Reserved1836[4];
    double TimelineScale;   // pixels per frame
    int32_t StoredDuration; // clip length the key times are valid for
    uint8_t Reserved1852[4];
    TParamTrack TracksA[2]; // tracks 0..1
    uint8_t ModelLoaded;    // 1 when a model trailer follows the record
    uint8_t Reserved8177[7];
    TParamTrack TracksB[62];              // tracks 2..63
    uint8_t GradientLoaded;               // 1 when a gradient bitmap was chosen
    char GradientPath[kGradientPathSize]; // NUL-terminated
    TParamTrack TracksC[47];              // tracks 64..110
    int32_t ModelPointCount;              // points in the trailer
    int32_t ModelFaceCount;               // triangles in the trailer
};

inline constexpr std::size_t kSettingsSize = 353664;

static_assert(std::is_standard_layout_v<TLensSettings> && std::is_trivially_copyable_v<TLensSettings>);
static_assert(sizeof(TLensSettings) == kSettingsSize);
static_assert(alignof(TLensSettings) == 8);
static_assert(offsetof(TLensSettings, PlayerRect) == 0);
static_assert(offsetof(TLensSettings, DialogRect) == 16);
static_assert(offsetof(TLensSettings, TimelineRect) == 32);
static_assert(offsetof(TLensSettings, AutoUpdate) == 48);
static_assert(offsetof(TLensSettings, FramesDisplay) == 49);
static_assert(offsetof(TLensSettings, Reserved50) == 50);
static_assert(offsetof(TLensSettings, PlayStart) == 52);
static_assert(offsetof(TLensSettings, PlayEnd) == 56);
static_assert(offsetof(TLensSettings, TreeItemState) == 60);
static_assert(offsetof(TLensSettings, TimelineItemState) == 948);
static_assert(offsetof(TLensSettings, Reserved1836) == 1836);
static_assert(offsetof(TLensSettings, TimelineScale) == 1840);
static_assert(offsetof(TLensSettings, StoredDuration) == 1848);
static_assert(offsetof(TLensSettings, Reserved1852) == 1852);
static_assert(offsetof(TLensSettings, TracksA) == 1856);
static_assert(offsetof(TLensSettings, ModelLoaded) == 8176);
static_assert(offsetof(TLensSettings, Reserved8177) == 8177);
static_assert(offsetof(TLensSettings, TracksB) == 8184);
static_assert(offsetof(TLensSettings, GradientLoaded) == 204104);
static_assert(offsetof(TLensSettings, GradientPath) == 204105);
static_assert(offsetof(TLensSettings, TracksC) == 205136);
static_assert(offsetof(TLensSettings, ModelPointCount) == 353656);
static_assert(offsetof(TLensSettings, ModelFaceCount) == 353660);

// Byte offset of track `index` (0..110) inside the record.
constexpr std::size_t TrackOffset(int index) {
    return index < 2    ? offsetof(TLensSettings, TracksA) + std::size_t(index) * sizeof(TParamTrack)
           : index < 64 ? offsetof(TLensSettings, TracksB) + std::size_t(index - 2) * sizeof(TParamTrack)
                        : offsetof(TLensSettings, TracksC) + std::size_t(index - 64) * sizeof(TParamTrack);
}
static_assert(TrackOffset(1) - TrackOffset(0) == 3160);
static_assert(TrackOffset(2) - TrackOffset(1) == 3168);
static_assert(TrackOffset(3) - TrackOffset(2) == 3160);
static_assert(TrackOffset(64) - TrackOffset(63) == 4192);
static_assert(TrackOffset(110) + sizeof(TParamTrack) == offsetof(TLensSettings, ModelPointCount));

// Track of catalogue index `index`; the index must be 0..110.
inline TParamTrack& TrackAt(TLensSettings& s, int index) {
    return index < 2 ? s.TracksA[index] : index < 64 ? s.TracksB[index - 2] : s.TracksC[index - 64];
}
inline const TParamTrack& TrackAt(const TLensSettings& s, int index) {
    return index < 2 ? s.TracksA[index] : index < 64 ? s.TracksB[index - 2] : s.TracksC[index - 64];
}

// Model trailer: ModelPointCount points, then ModelFaceCount triangles, right
// after the fixed part in the same handle (present when ModelLoaded is 1).
struct TModelPoint {
    float X, Y, Z;
};
struct TModelFace {
    int32_t A, B, C; // 0-based point indices
};
static_assert(sizeof(TModelPoint) == 12 && offsetof(TModelPoint, Z) == 8);
static_assert(sizeof(TModelFace) == 12 && offsetof(TModelFace, C) == 8);
static_assert(kSettingsSize % alignof(TModelPoint) == 0);

inline constexpr std::size_t kModelTrailerOffset = kSettingsSize;

// Handle size the record's model fields ask for: kSettingsSize, plus the
// trailer when ModelLoaded is 1. 0 when the counts are negative.
std::size_t SettingsHandleSize(const TLensSettings& s);

// True when ModelLoaded is 1, both counts are non-negative and the trailer
// they describe fits in a handle of `handleSize` bytes.
bool ModelTrailerFits(const TLensSettings& s, std::size_t handleSize);

// Trailer arrays; only valid when ModelTrailerFits() holds for the handle.
inline const TModelPoint* ModelPoints(const TLensSettings& s) {
    return reinterpret_cast<const TModelPoint*>(reinterpret_cast<const unsigned char*>(&s) +
                                                kModelTrailerOffset);
}
inline const TModelFace* ModelFaces(const TLensSettings& s) {
    return reinterpret_cast<const TModelFace*>(reinterpret_cast<const unsigned char*>(&s) +
                                               kModelTrailerOffset +
                                               sizeof(TModelPoint) * std::size_t(s.ModelPointCount));
}

// Index-to-track mapping; rebuild it whenever the record moves (a model
// attachment reallocates the handle). Owned by the caller, not a global.
struct TTrackTable {
    TParamTrack* Track[kParamCount];
};

void BuildTrackTable(TLensSettings& s, TTrackTable& table);

// Writes every catalogue default into the record: window rectangles derived
// from the stored dialog height, play range 0..clipLength, StoredDuration =
// clipLength, every track's name, kind, range, value and default, no keys
// (the key arrays themselves are left as they were), model and gradient flags
// cleared. Tree states and the gradient path are left untouched.
void DefaultSettings(TLensSettings& s, int32_t clipLength);

// Multiplies the play range and every keyframe time by `factor`, each
// rounded with RoundValue; values and counts stay. Results saturate to the
// int32 range (NaN gives 0).
void RescaleKeyTimes(double factor, TLensSettings& s);

// Makes a record read from outside safe to use: every KeyCount into 0..255,
// every track name and the gradient path NUL-terminated, every track's kind,
// keyframe flag and range those of its catalogue entry (an angle track keeps
// a finite, ordered range of its own), and ModelLoaded and
// the model counts cleared when the trailer they describe does not fit in
// `handleSize` bytes. A record written by this system passes unchanged.
void SanitizeSettings(TLensSettings& s, std::size_t handleSize);

// The per-track part of SanitizeSettings, for the track of catalogue index `index`.
void SanitizeTrack(TParamTrack& t, int index);

// Double to int32 with saturation; NaN gives 0. Keeps time arithmetic on
// untrusted records free of undefined conversions.
inline int32_t SaturateToInt32(double x) {
    if (!(x == x)) return 0;
    if (x >= 2147483647.0) return 2147483647;
    if (x <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int32_t>(x);
}
