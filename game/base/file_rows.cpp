/*
 * Turns the status of a file read into a reason text and an error row, leaving Ok and Missing
 * without one.
 */
#include "game/base/file_rows.h"

#include "game/base/log.h"

#include <string>

const char* FileReadReason(FileRead status)
{
    switch (status) {
    case FileRead::Ok: return "v poradku";
    case FileRead::Missing: return "soubor neexistuje";
    case FileRead::NotAFile: return "neni to obycejny soubor";
    case FileRead::Unreadable: return "soubor nelze otevrit pro cteni";
    case FileRead::TooLarge: return "soubor je vetsi nez jakykoli platny soubor tohoto druhu";
    }
    return "neznamy stav";
}

bool LogUnusableFile(std::string_view gameName, FileRead status)
{
    if (status == FileRead::Ok || status == FileRead::Missing)
        return false;
    // The name is escaped because the row is HTML, where a '<' in it would start a tag.
    LogError("Soubor %s nelze precist (%s).", Html(gameName).c_str(), FileReadReason(status));
    return true;
}
