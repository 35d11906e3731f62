/*
 * Decodes a property list from raw bytes and turns single properties into text. The decoder walks
 * the bytes with one offset, checking each length against what remains before reading, and stops
 * at the first inconsistency with a reason.
 */
#include "platform/host/property_list.h"

#include <cstdio>
#include <cstring>

namespace {

// Widening to unsigned first keeps the shift by 24 out of the sign bit of an int.
std::int32_t ReadInt32(const std::uint8_t* p) {
    std::uint32_t v = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                      std::uint32_t(p[3]) << 24;
    return static_cast<std::int32_t>(v);
}

bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

} // namespace

std::string ReadingOrderCode(const std::uint8_t* stored) {
    return std::string{char(stored[3]), char(stored[2]), char(stored[1]), char(stored[0])};
}

bool DecodePropertyList(const std::uint8_t* bytes, std::size_t size, TPropertyList& list,
                        std::string* error) {
    // Clears earlier results; after a later failure the list still holds the properties decoded up
    // to that point.
    list = {};
    if (!bytes || size < 10) return Fail(error, "property list shorter than its 10-byte header");
    list.Kind = static_cast<std::int16_t>(bytes[0] | bytes[1] << 8);
    list.Version = ReadInt32(bytes + 2);
    const std::int32_t count = ReadInt32(bytes + 6);
    if (count < 0) return Fail(error, "negative property count");
    std::size_t at = 10;
    for (std::int32_t i = 0; i < count; ++i) {
        // The offset never passes size, so this subtraction cannot wrap; comparing remainders also
        // avoids overflow in a sum.
        if (size - at < 16) return Fail(error, "property " + std::to_string(i) + " header runs past the end");
        TPropertyListEntry entry;
        entry.Vendor = ReadingOrderCode(bytes + at);
        entry.Key = ReadingOrderCode(bytes + at + 4);
        entry.Id = ReadInt32(bytes + at + 8);
        const std::int32_t length = ReadInt32(bytes + at + 12);
        at += 16;
        if (length < 0 || static_cast<std::size_t>(length) > size - at)
            return Fail(error, "property '" + entry.Key + "' data runs past the end");
        entry.Data.assign(bytes + at, bytes + at + length);
        // Rounds up to a multiple of 4: 13 becomes 16, and 12 stays 12. The last property needs
        // its padding too.
        const std::size_t padded = (static_cast<std::size_t>(length) + 3) & ~std::size_t(3);
        if (padded > size - at) return Fail(error, "property '" + entry.Key + "' padding runs past the end");
        at += padded;
        list.Properties.push_back(std::move(entry));
    }
    return true;
}

std::string DescribeProperty(const TPropertyListEntry& entry) {
    const auto& d = entry.Data;
    if (entry.Key == "kind" && d.size() == 4) return ReadingOrderCode(d.data());
    // The first byte is the string length and must fit: 12 needs at least 13 bytes. Otherwise the
    // value falls through to the numeric forms below.
    if ((entry.Key == "name" || entry.Key == "catg" || entry.Key == "eMNA") && !d.empty() &&
        std::size_t(d[0]) + 1 <= d.size())
        return std::string(reinterpret_cast<const char*>(d.data() + 1), d[0]);
    if (d.size() == 4) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(ReadInt32(d.data())));
        return text;
    }
    // Other sizes print as bytes in stored order; empty data gives an empty string.
    std::string hex;
    for (auto b : d) {
        char text[4];
        std::snprintf(text, sizeof text, "%02X", b);
        hex += text;
    }
    return hex;
}
