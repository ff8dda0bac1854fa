// Peak memory of loading a level whose textures are tiny files claiming huge pictures: each of
// its 15 textures is a 23-byte TGA header of 16384 x 16384 pixels with run-length data that ends
// at once. The load runs in a child process, which reports how far its resident maximum rose
// above what it started with (the pages of the test process it was forked from).

#include "tests/world/map_test.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

constexpr long kPeakLimitKb = 300 * 1024;

// Resident kilobytes of this process now.
long ResidentKb()
{
    long pages = 0, resident = 0;
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (f) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// An RLE true-colour TGA header of 16384 x 16384 and one and a half run-length packets.
std::vector<uint8_t> TinyHugeTga()
{
    return {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0, 0x40, 24, 0, 0xFF, 1, 2, 3, 0xFF};
}

using MapMemoryTest = MapTest;

TEST_F(MapMemoryTest, FifteenTinyTexturesClaimingHugePicturesLoadInLittleMemory)
{
    LevelFixture f = BoxRoomFixture();
    f.textureNames.clear();
    std::filesystem::create_directories("Textures");
    const std::vector<uint8_t> tga = TinyHugeTga();
    ASSERT_EQ(tga.size(), 23u);
    for (int i = 0; i < 15; ++i) {
        f.textureNames.push_back("huge" + std::to_string(i));
        WriteBinaryFile("Textures/huge" + std::to_string(i) + ".bmp", tga);
    }
    f.Write(1, 1);

    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeEnds[0]);
        const long startKb = ResidentKb();
        std::unique_ptr<Map> loaded = LoadMap(device.get(), 1, 1);
        int32_t slots = 0;
        for (const auto& t : loaded->textures)
            slots += t ? 1 : 0;
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const long report[2] = {usage.ru_maxrss - startKb, long(loaded->textureCount) * 100 + slots};
        const bool written = write(pipeEnds[1], report, sizeof report) == ssize_t(sizeof report);
        _exit(written ? 0 : 1);
    }
    close(pipeEnds[1]);
    long report[2] = {0, 0};
    const bool read = ::read(pipeEnds[0], report, sizeof report) == ssize_t(sizeof report);
    close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(read && WIFEXITED(status) && WEXITSTATUS(status) == 0);
    RecordProperty("peakGrowthKb", std::to_string(report[0]));
    EXPECT_LT(report[0], kPeakLimitKb) << "resident kilobytes the load added at its peak";
    EXPECT_EQ(report[1], 15 * 100) << "15 textures in the level, none of them made";
    EXPECT_EQ(Count(Log(), "Warning: Chyba - neexistuje soubor textury huge"), 15);
}

} // namespace
