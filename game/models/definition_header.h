#pragma once
// The first line of a model's definitions file, "Vyska %d Rotace %d Osy %d Zivot %d Zmizet %d":
// height in world units and turn in degrees and the axes switch (read by the conversion), life
// and kind (read with the definitions). Values missing at the end keep their defaults; the line
// must start the file (no blank line or space before "Vyska").

#include "game/models/definition_scanner.h"

#include <cstddef>
#include <cstdint>

// The largest definitions file read.
inline constexpr std::size_t kMaxDefinitionFileBytes = std::size_t(4) << 20;

struct DefinitionHeader {
    int32_t height = 150;
    int32_t turn = 0;
    int32_t axesSwitch = 0;
    int32_t life = 100;
    int32_t vanish = 0;
};

// Reads the header at the scanner's position; stops at the first item that does not match.
void ScanDefinitionHeader(DefinitionScanner& scanner, DefinitionHeader& header);

// The header of "Objects\object%d.txt"; the defaults when the file does not exist.
DefinitionHeader ReadDefinitionHeader(int modelNumber);

// The name of a model's definitions file ("Objects\object%d.txt").
std::string DefinitionFileName(int modelNumber);
