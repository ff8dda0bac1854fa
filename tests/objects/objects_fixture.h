#pragma once
// A fresh data folder with an Objects folder and a started log (logging high), for the tests of
// models, definitions and dialogues.

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

class ObjectsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The log's text so far.
    std::string Log() const;
    bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }
    static void WriteText(const std::string& path, const std::string& text);

private:
    TempWorkingDir dir_;
};
