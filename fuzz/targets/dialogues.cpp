// The dialogue file Objects\dialog0.txt, loaded as a talk does and begun.

#include "fuzz/fuzz_support.h"

#include "game/dialogue/dialogue_loader.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::BeginInput();
    fuzz::WriteGameFile(DialogueFileName(0), fuzz::Bytes(data, size));
    DialogueTable table;
    LoadDialogues(0, table);
    for (const DialogueRecord& record : table.records)
        for (const auto& line : record.lines)
            if (std::memchr(line.data(), 0, line.size()) == nullptr)
                std::abort(); // every line stays zero-terminated
    BeginDialogue(table);
    return 0;
}
