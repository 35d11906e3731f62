// The plug-in property list the host reads to list the filter, as an exported
// data symbol. Layout and byte order are described in platform/host/property_list.h.
#include <cstddef>
#include <cstdint>

#include "platform/host/property_list.h"

#pragma pack(push, 1)
// N is the space the data takes after padding and Length the bytes that count, so the two can
// differ: a 13-byte name sits in TProperty<16>. The header is 16 bytes, and the next property
// starts right after Data, so N has to be a multiple of 4.
template <std::size_t N> struct TProperty {
    char Vendor[4];      // "8BIM" stored byte-reversed
    char Key[4];         // stored byte-reversed
    std::int32_t Id;     // 0
    std::int32_t Length; // data length; the data that follows is padded to a multiple of 4
    std::uint8_t Data[N];
};

// The two-byte Kind puts Version at offset 2 and leaves every later 32-bit field off its natural
// alignment, which is why the packing is needed. A new property also changes Count, the
// initializer and the offset checks below.
struct TVitrellePropertyList {
    std::int16_t Kind;    // 1
    std::int32_t Version; // 0
    std::int32_t Count;   // 7
    TProperty<4> FilterKind;
    TProperty<16> Name;
    TProperty<16> MatchName;
    TProperty<16> Category;
    TProperty<4> InterfaceVersion;
    TProperty<4> InterfaceSubVersion;
    TProperty<4> FilterVersion;
};
#pragma pack(pop)

// Each offset is the previous one plus 16 + N: the header ends at 10, FilterKind takes 20 bytes up
// to 30, Name takes 32 up to 62, and so on to 186.
static_assert(sizeof(TProperty<4>) == 20 && offsetof(TProperty<4>, Length) == 12 &&
              offsetof(TProperty<4>, Data) == 16);
static_assert(offsetof(TVitrellePropertyList, Version) == 2);
static_assert(offsetof(TVitrellePropertyList, Count) == 6);
static_assert(offsetof(TVitrellePropertyList, FilterKind) == 10);
static_assert(offsetof(TVitrellePropertyList, Name) == 30);
static_assert(offsetof(TVitrellePropertyList, MatchName) == 62);
static_assert(offsetof(TVitrellePropertyList, Category) == 94);
static_assert(offsetof(TVitrellePropertyList, InterfaceVersion) == 126);
static_assert(offsetof(TVitrellePropertyList, InterfaceSubVersion) == 146);
static_assert(offsetof(TVitrellePropertyList, FilterVersion) == 166);
static_assert(sizeof(TVitrellePropertyList) == 186);

// A brace list because the string literal "MIB8" carries a terminating zero and would not fit
// char[4].
#define VT_VENDOR                                                                                            \
    { 'M', 'I', 'B', '8' }
// Little-endian 32-bit values as bytes.
#define VT_INT32(v)                                                                                          \
    {                                                                                                        \
        std::uint8_t((v)&0xFF), std::uint8_t(((v) >> 8) & 0xFF), std::uint8_t(((v) >> 16) & 0xFF),           \
            std::uint8_t(((v) >> 24) & 0xFF)                                                                 \
    }
// Length-prefixed "Vitrelle 3.7" (13 bytes) padded to 16 bytes.
#define VT_NAME                                                                                              \
    { 12, 'V', 'i', 't', 'r', 'e', 'l', 'l', 'e', ' ', '3', '.', '7', 0, 0, 0 }

extern "C" {
// A const object at namespace scope has internal linkage in C++, even inside extern "C"; these
// extern declarations give both symbols the external linkage they need to be exported.
__attribute__((visibility("default"))) extern const TVitrellePropertyList VitrellePropertyList;
__attribute__((visibility("default"))) extern const std::int32_t VitrellePropertyListSize;

// Keys read backwards, so 'd', 'n', 'i', 'k' is "kind". The category's length byte 15 and its 15
// characters fill all 16 bytes, leaving no padding.
const TVitrellePropertyList VitrellePropertyList = {
    1,
    0,
    7,
    {VT_VENDOR, {'d', 'n', 'i', 'k'}, 0, 4, {'t', 'l', 'F', 'V'}},
    {VT_VENDOR, {'e', 'm', 'a', 'n'}, 0, 13, VT_NAME},
    {VT_VENDOR, {'A', 'N', 'M', 'e'}, 0, 13, VT_NAME},
    {VT_VENDOR,
     {'g', 't', 'a', 'c'},
     0,
     16,
     {15, 'O', 'r', 'v', 'a', 'n', 'n', 'e', ' ', 'E', 'f', 'f', 'e', 'c', 't', 's'}},
    {VT_VENDOR, {'R', 'V', 'P', 'e'}, 0, 4, VT_INT32(0x00030002)},
    {VT_VENDOR, {'R', 'V', 'S', 'e'}, 0, 4, VT_INT32(3)},
    {VT_VENDOR, {'R', 'E', 'V', 'e'}, 0, 4, VT_INT32(0x00300000)},
};
const std::int32_t VitrellePropertyListSize = sizeof(TVitrellePropertyList);
}
