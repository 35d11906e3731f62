/*
 * Splits the fuzz input at line feeds and uses the lines twice: together as one command line whose
 * edits are applied to default settings, then singly as a parameter name, a value and a timecode.
 * THostError is the accepted answer to bad text, while a broken check stops the run with a trap.
 * The value and timecode checks also format what was read and parse it again.
 */
#include "tests/fuzz/fuzz_inputs.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "host/cli.h"
#include "host/host_error.h"
#include "host/param_edit.h"
#include "params/catalogue.h"
#include "params/settings.h"
#include "params/timecode.h"

namespace {

// The first parameter of each kind of value, and a few more of the kinds with
// the most cases.
std::vector<int> ParametersOfEveryKind() {
    std::vector<int> picked;
    std::vector<int> kinds;
    for (int i = 0; i < kParamCount; ++i) {
        const int kind = ParamInfo(i).Kind;
        bool seen = false;
        for (int k : kinds) seen = seen || k == kind;
        if (!seen) kinds.push_back(kind), picked.push_back(i);
    }
    // These may already be in the list; a repeat only costs a second read.
    for (int i : {kObjectType, kSource, kSize}) picked.push_back(i);
    return picked;
}

// Rejected text ends the check; accepted text must give a finite number.
void ReadValue(int index, const std::string& text) {
    double value = 0;
    try {
        value = ParseParameterValue(index, text);
    } catch (const THostError&) {
        return;
    }
    if (!std::isfinite(value)) __builtin_trap();
    const TParamInfo& info = ParamInfo(index);
    const std::string shown = FormatParameterValue(index, value);
    // Numbers and colours are listed in a form that reads back to the same value.
    if (info.Kind != kKindChoice && info.Kind != kKindFlag && ParseParameterValue(index, shown) != value)
        __builtin_trap();
    if (info.Kind == kKindColour && (value < 0 || value > 0xFFFFFF)) __builtin_trap();
}

void ReadTimecode(const std::string& text) {
    for (const double fps : {25.0, 29.97, 0.001, 1e9}) {
        for (const bool frames : {false, true}) {
            // Whatever the text and rate, the result must stay within the limits passed in, here
            // -5 to 1000000.
            const std::int32_t n = ParseTimecode(text, fps, frames, -5, 1000000);
            if (n < -5 || n > 1000000) __builtin_trap();
            (void)FormatTimecode(n, fps, int(text.size() % 5));
        }
    }
    // Whole rates read back what they show, up to nine hours.
    const std::int32_t last = 25 * 3600 * 9;
    // The upper limit is 25 × 3600 × 9 = 810000 frames.
    const std::int32_t n = ParseTimecode(text, 25.0, false, 0, last);
    if (ParseTimecode(FormatTimecode(n, 25.0, kTimecodeHMSF), 25.0, false, 0, last) != n) __builtin_trap();
}

} // namespace

void FuzzParseCommandLine(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n')
            lines.emplace_back();
        else
            lines.back() += char(data[i]);
    }
    // The pointers refer into lines, which must not change while argv is in use.
    std::vector<const char*> argv{"vitrelle"};
    for (const std::string& line : lines) argv.push_back(line.c_str());
    try {
        const TOptions options = ParseCommandLine(int(argv.size()), argv.data());
        auto record = std::make_unique<TLensSettings>();
        DefaultSettings(*record, 100);
        ApplyEdits(*record, options.Edits, options.HasAt ? options.At : 0);
    } catch (const THostError&) {
    }

    // Built once, on the first input, and reused for later ones.
    static const std::vector<int> samples = ParametersOfEveryKind();
    for (const std::string& line : lines) {
        try {
            const int index = FindParameter(line);
            if (index < 0 || index >= kParamCount) __builtin_trap();
        } catch (const THostError&) {
        }
        for (int index : samples) ReadValue(index, line);
        ReadTimecode(line);
    }
}
