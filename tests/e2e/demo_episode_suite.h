#pragma once
// A suite whose tests play the whole demo episode, written once into a temporary working folder.

#include "platform/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>

class DemoEpisodeSuite : public ::testing::Test, protected TestEngine {
protected:
    static void SetUpTestSuite()
    {
        folder_ = new TempWorkingDir();
        ASSERT_EQ(platform::RunProgramAndWait(BREZAL_TOOL_PATH, {"demo", "-o", "."}), 0);
    }
    static void TearDownTestSuite()
    {
        delete folder_;
        folder_ = nullptr;
    }
    void TearDown() override { Stop(); }

private:
    static inline TempWorkingDir* folder_ = nullptr;
};
