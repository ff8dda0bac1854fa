// scores.dat, read at program start and rewritten after a level.

#include "fuzz/fuzz_support.h"

#include "game/base/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::BeginInput();
    fuzz::WriteGameFile("scores.dat", fuzz::Bytes(data, size));
    BestScores scores{};
    LoadScores(scores);
    SaveBestScore(scores, 3, 70000);
    LoadScores(scores);
    return 0;
}
