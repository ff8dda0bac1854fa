/*
 * Reads labelled numbers from the start of a model's text file into a structure that begins with
 * defaults. The scan halts at the first mismatch, keeps what it already read, and leaves the
 * scanner there for the caller to go on.
 */
#include "game/models/definition_header.h"

#include "common/byte_reader.h"
#include "platform/files.h"

void ScanDefinitionHeader(DefinitionScanner& s, DefinitionHeader& h)
{
    struct Item {
        const char* literal;
        int32_t* value;
    };
    const Item items[] = {
        {"Vyska", &h.height}, {"Rotace", &h.turn}, {"Osy", &h.axesSwitch}, {"Zivot", &h.life}, {"Zmizet", &h.vanish}};
    bool first = true;
    for (const Item& item : items) {
        // The format's spaces before each later literal skip white space; the first literal
        // must be the file's first characters.
        if (!first)
            s.Space();
        first = false;
        // The order is fixed: "Vyska 200 Osy 1" sets height 200 but leaves the axes switch at 0,
        // because "Rotace" is expected there.
        if (!s.Literal(item.literal))
            return;
        s.Space();
        if (!s.Int(*item.value))
            return;
    }
}

std::string DefinitionFileName(int modelNumber) { return "Objects\\object" + std::to_string(modelNumber) + ".txt"; }

DefinitionHeader ReadDefinitionHeader(int modelNumber)
{
    DefinitionHeader header;
    std::vector<uint8_t> bytes;
    if (platform::ReadGameFile(DefinitionFileName(modelNumber), kMaxDefinitionFileBytes, bytes) != FileRead::Ok)
        return header;
    DefinitionScanner scanner(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    ScanDefinitionHeader(scanner, header);
    return header;
}
