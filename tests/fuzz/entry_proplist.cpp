/*
 * Decodes the bytes as a property list, traps if a refusal has no message or the entries outgrow
 * the input, and describes each property.
 */
#include "tests/fuzz/fuzz_inputs.h"

#include <string>

#include "platform/host/property_list.h"

void FuzzDecodePropertyList(const std::uint8_t* data, std::size_t size) {
    TPropertyList list;
    std::string error;
    if (!DecodePropertyList(data, size, list, &error)) {
        if (error.empty()) __builtin_trap();
        return;
    }
    std::size_t used = 10;
    for (const TPropertyListEntry& entry : list.Properties) {
        if (entry.Vendor.size() != 4 || entry.Key.size() != 4) __builtin_trap();
        // Five data bytes count 24: 16 plus 8.
        used += 16 + ((entry.Data.size() + 3) & ~std::size_t(3));
        (void)DescribeProperty(entry);
    }
    if (used > size) __builtin_trap();
}
