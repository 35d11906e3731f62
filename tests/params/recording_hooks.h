#pragma once
// View hooks for the whole-record commands (undo, redo, reset, preset load)
// that log every call and keep the record as it was on entering and on
// leaving WriteRecord, so a test can tell that the command wrote nothing
// outside it and called no other hook from inside it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "params/settings.h"
#include "params/view_hooks.h"

struct TRecordingHooks : TParamsViewHooks {
    explicit TRecordingHooks(const TLensSettings& record) : Record(record) {}

    void WriteRecord(const std::function<void()>& write) override {
        Log("write");
        *BeforeWrite = Record;
        Writing = true;
        write();
        Writing = false;
        *AfterWrite = Record;
    }
    void UpdateRowVisibility() override { Log("rows"); }
    void RefreshViews(int index, int flags) override {
        Log("refresh " + std::to_string(index) + " " + std::to_string(flags));
    }
    void FocusDialog() override { Log("focus"); }

    /// The record equals `image`.
    bool Holds(const TLensSettings& image) const { return std::memcmp(&Record, &image, sizeof image) == 0; }

    const TLensSettings& Record;
    std::vector<std::string> Calls;
    std::unique_ptr<TLensSettings> BeforeWrite = std::make_unique<TLensSettings>();
    std::unique_ptr<TLensSettings> AfterWrite = std::make_unique<TLensSettings>();
    bool Writing = false;

  protected:
    void Log(const std::string& call) {
        EXPECT_FALSE(Writing) << "\"" << call << "\" called from inside WriteRecord";
        Calls.push_back(call);
    }
};
