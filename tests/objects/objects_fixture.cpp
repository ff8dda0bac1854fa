/*
 * Gives each test default settings, an Objects folder and a newly started log, and reads that log
 * back as text.
 */
#include "tests/objects/objects_fixture.h"

#include "game/base/log.h"
#include "game/base/settings.h"

#include <filesystem>
#include <fstream>

void ObjectsTest::SetUp()
{
    ::Setup() = DefaultSetupRecord();
    ::Setup().logging = 2;
    std::filesystem::create_directory("Objects");
    ResetLogForTests();
    LogBegin();
}

void ObjectsTest::TearDown() { ResetLogForTests(); }

std::string ObjectsTest::Log() const { return ReadTextFile("gamelog.html"); }

void ObjectsTest::WriteText(const std::string& path, const std::string& text)
{
    // Binary mode writes line ends unchanged.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}
