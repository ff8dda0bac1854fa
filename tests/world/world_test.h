#pragma once
// The common frame of the world tests: a fresh data folder as working directory, default settings
// with the detailed log, a capable card's capability flags, and the log's text.

#include "game/base/log.h"
#include "game/base/settings.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

class WorldTest : public ::testing::Test {
protected:
    WorldTest()
    {
        ::Setup() = DefaultSetupRecord();
        ::Setup().logging = 2;
        ::Capabilities() = DeviceCapabilityFlags{1, 1};
        ResetLogForTests();
        LogBegin();
    }
    ~WorldTest() override
    {
        ::Setup() = DefaultSetupRecord();
        ::Capabilities() = DeviceCapabilityFlags{};
    }

    std::string Log() const { return ReadTextFile("gamelog.html"); }
    // Rows are counted by their text.
    static int Count(const std::string& text, const std::string& row)
    {
        int n = 0;
        for (std::size_t at = text.find(row); at != std::string::npos; at = text.find(row, at + row.size()))
            ++n;
        return n;
    }

    TempWorkingDir dir;
};
