#pragma once
// A suite whose tests play the whole demo episode, written once into a temporary working folder.

#include "tests/support/demo_data.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>

class DemoEpisodeSuite : public ::testing::Test, protected TestEngine {
protected:
    static void SetUpTestSuite()
    {
        folder_ = new TempWorkingDir();
        ASSERT_TRUE(BuildDemoData(BREZAL_TOOL_PATH, "fonts,levels,models,skyboxes,effects,sounds,music,pictures", "."));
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
