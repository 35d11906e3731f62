#pragma once
// The plug-in property list: what the host reads to list the filter (kind,
// name, category, interface versions). The plug-in exports it as a data
// symbol; hosts and `vitrelle info` decode it from its bytes.
//
// Byte layout (little-endian): int16 1, int32 version 0, int32 count, then
// `count` properties, each: vendor code, key code (both four-character codes
// stored byte-reversed, "8BIM" as "MIB8"), int32 id 0, int32 length, then
// `length` bytes of data padded to a multiple of 4. Strings inside data are
// length-prefixed (one byte). The length counts the data without its padding
// (13 for a name of 12 characters); readers round it up to find the next property.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/// Name of the exported data symbol in the plug-in.
inline constexpr const char kPropertyListSymbol[] = "VitrellePropertyList";
/// Name of the exported int32 holding its size in bytes.
inline constexpr const char kPropertyListSizeSymbol[] = "VitrellePropertyListSize";

struct TPropertyListEntry {
    std::string Vendor; // in reading order, e.g. "8BIM"
    std::string Key;    // in reading order, e.g. "kind"
    std::int32_t Id = 0;
    std::vector<std::uint8_t> Data; // exactly `length` bytes as stored
};

struct TPropertyList {
    std::int16_t Kind = 0;
    std::int32_t Version = 0;
    std::vector<TPropertyListEntry> Properties;
};

/// Decodes a property list; false with a reason in `error` when the bytes are
/// truncated or inconsistent. Never reads outside [bytes, bytes + size).
bool DecodePropertyList(const std::uint8_t* bytes, std::size_t size, TPropertyList& list,
                        std::string* error = nullptr);

/// Four-character code stored byte-reversed -> reading order ("MIB8" -> "8BIM").
std::string ReadingOrderCode(const std::uint8_t* stored);

/// Human-readable value of one property: a length-prefixed string for names and
/// categories, the reversed code for "kind", a hexadecimal number for 4-byte values.
std::string DescribeProperty(const TPropertyListEntry& entry);
