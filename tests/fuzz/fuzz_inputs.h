#pragma once
// Entry points of the fuzz targets for the plug-in's and the program's other
// outside inputs, shared with the regular replay test. Each takes one input's
// bytes; expected rejections are caught, anything else (a crash, a sanitizer
// report, another exception, a broken invariant) is a finding.
#include <cstddef>
#include <cstdint>

/// A gradient bitmap file: decoded, and its picture walked to the last byte.
void FuzzDecodeGradient(const std::uint8_t* data, std::size_t size);
/// A preset file: read as the dialog reads it and as the program checks it,
/// then every track evaluated and rescaled.
void FuzzLoadPreset(const std::uint8_t* data, std::size_t size);
/// A settings file (record plus model trailer): loaded as `--settings` loads
/// it, then one small frame rendered with it by the driver.
void FuzzLoadSettingsAndRender(const std::uint8_t* data, std::size_t size);
/// A plug-in property list: decoded and every property described.
void FuzzDecodePropertyList(const std::uint8_t* data, std::size_t size);
/// Command-line text, one argument a line: parsed as the program's arguments,
/// its edits applied, and every line read as a parameter name, a value of each
/// kind and a time code.
void FuzzParseCommandLine(const std::uint8_t* data, std::size_t size);
