// Stands in for the settings program: each run appends one line to "runs.txt" and writes the
// settings file (setup.dat, or the one named by "--file PATH") as line N of "plan.txt" says for
// run N: a byte count (default record, that long) or "none" (leave it as it is, like closing the
// dialog without OK).

#include "common/game_folders.h"
#include "common/setup_record.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::string file = "setup.dat";
    if (argc == 3 && std::string(argv[1]) == "--file")
        file = argv[2];
    std::vector<std::string> plan;
    std::ifstream planFile("plan.txt");
    for (std::string line; std::getline(planFile, line);)
        plan.push_back(line);
    int run = 0;
    {
        std::ifstream runs("runs.txt");
        for (std::string line; std::getline(runs, line);)
            ++run;
    }
    std::ofstream("runs.txt", std::ios::app) << "run\n";
    std::string step = run < static_cast<int>(plan.size()) ? plan[static_cast<std::size_t>(run)] : "none";
    if (step == "none")
        return 0;
    std::size_t size = std::stoul(step);
    SetupRecord record = DefaultSetupRecord();
    record.screenWidth = 800;
    auto bytes = SetupRecordBytes(record);
    std::vector<unsigned char> image(size, 0);
    for (std::size_t i = 0; i < size && i < bytes.size(); ++i)
        image[i] = bytes[i];
    CreateParentFolder(file);
    std::FILE* f = std::fopen(file.c_str(), "wb");
    std::fwrite(image.data(), 1, image.size(), f);
    std::fclose(f);
    return 0;
}
