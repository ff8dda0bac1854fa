#pragma once
// Log rows for data files that are there but cannot be used: a FIFO, a device or a folder in
// place of the file, a file without read permission, one larger than any valid file of its kind.

#include "platform/files.h"

#include <string_view>

// Why a file cannot be used, for a log row ("neni to obycejny soubor", ...).
const char* FileReadReason(FileRead status);

// The error row "Soubor <name> nelze precist (<reason>)." for a status other than Ok and Missing
// (a missing file keeps the row of its reader). True when a row was written for it.
bool LogUnusableFile(std::string_view gameName, FileRead status);
