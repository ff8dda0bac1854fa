// scores.dat, read at program start and rewritten after a level (read again under its lock: the
// input is a file of the data folder, not a memory file).

#include "fuzz/fuzz_support.h"

#include "game/base/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::BeginInput(fuzz::Reads::AlsoDataFolder);
    fuzz::WriteDataFolderFile("scores.dat", fuzz::Bytes(data, size));
    BestScores scores{};
    LoadScores(scores);
    SaveBestScore(scores, 3, 70000);
    LoadScores(scores);
    return 0;
}
