/*
 * Turns an object's dialogue text into a table indexed by dialogue number. LoadDialogues reads the
 * file and hands its bytes to ParseDialogues, which takes a number, lets ScanDialogue consume the
 * rest of that dialogue, and repeats until no number follows. BeginDialogue then gives the
 * starting state for a filled table.
 */
#include "game/dialogue/dialogue_loader.h"

#include "common/byte_reader.h"
#include "game/base/file_rows.h"
#include "game/base/log.h"
#include "game/models/definition_scanner.h"
#include "platform/files.h"

#include <cstring>

namespace {

constexpr std::size_t kMaxDialogueFileBytes = std::size_t(1) << 20;

// Appends `text` to a zero-terminated line, cut at the line's capacity.
void AppendToLine(std::array<char, kDialogueLineBytes>& line, std::string_view text)
{
    std::size_t length = std::strlen(line.data());
    // One byte is kept for the closing zero. With 100 bytes and 95 characters present, the room is
    // 4, so an 8-character word loses its last 4.
    std::size_t room = kDialogueLineBytes - 1 - length;
    std::size_t n = text.size() < room ? text.size() : room;
    std::memcpy(line.data() + length, text.data(), n);
    line[length + n] = '\0';
}

// One dialogue after its number. False when the text ran out before its last option.
bool ScanDialogue(DefinitionScanner& s, DialogueRecord& record)
{
    record = DialogueRecord{};
    std::string_view word;
    if (!s.Word(word))
        return false;
    AppendToLine(record.lines[0], word);
    // Line 0 starts with its first word; a first word "Postava" is the whole text.
    std::size_t line = 0;
    while (word != "Postava") {
        if (!s.Word(word))
            return false;
        // The marker itself is not stored; the word after it is fetched at once and added to the
        // new line. "Ahoj *line Jak" gives "Ahoj" and " Jak", since each added word gets a space
        // in front, even at a line's start.
        if (word == "*line") {
            if (line + 1 < kDialogueLines)
                ++line;
            if (!s.Word(word))
                return false;
        }
        if (word == "Postava")
            break;
        AppendToLine(record.lines[line], " ");
        AppendToLine(record.lines[line], word);
    }
    int32_t value = 0;
    if (s.Int(value))
        record.character = static_cast<uint8_t>(value);
    // This word is read only to move past it; the options follow.
    if (!s.Word(word))
        return false;
    for (uint8_t& option : record.options) {
        value = 0;
        if (s.Int(value))
            option = static_cast<uint8_t>(value);
    }
    return true;
}

} // namespace

std::string DialogueFileName(int objectIndex) { return "Objects\\dialog" + std::to_string(objectIndex) + ".txt"; }

void ParseDialogues(std::string_view text, DialogueTable& table)
{
    table = DialogueTable{};
    DefinitionScanner s(text);
    int32_t number = 0;
    while (s.Int(number)) {
        DialogueRecord record;
        // The record is scanned even when its number is out of range, so that the reader stands at
        // the next dialogue's number.
        bool complete = ScanDialogue(s, record);
        if (number < 0 || number >= kDialogueCount) {
            LogWarning("Rozhovor %d je mimo rozsah 0 az %d, vynechavam ho.", number, kDialogueCount - 1);
        } else {
            // A repeated number overwrites the earlier dialogue. A record cut short by the end of
            // the text is stored too, with what was read so far.
            table.records[static_cast<std::size_t>(number)] = record;
            table.present[static_cast<std::size_t>(number)] = true;
            const auto& r = record;
            LogDetail("Rozhovor %d: %s %s %s (postava %d moznosti %d %d %d %d %d)", number,
                      Html(r.lines[0].data()).c_str(), Html(r.lines[1].data()).c_str(), Html(r.lines[2].data()).c_str(),
                      r.character, r.options[0], r.options[1], r.options[2], r.options[3], r.options[4]);
        }
        if (!complete)
            break;
    }
}

bool LoadDialogues(int objectIndex, DialogueTable& table)
{
    LogInfo("Nahravam rozhovory...");
    std::string name = DialogueFileName(objectIndex);
    std::vector<uint8_t> bytes;
    const FileRead read = platform::ReadGameFile(name, kMaxDialogueFileBytes, bytes);
    if (read != FileRead::Ok) {
        LogUnusableFile(name, read);
        return false;
    }
    ParseDialogues(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), table);
    return true;
}

DialogueState BeginDialogue(const DialogueTable& table)
{
    DialogueState state;
    state.current = 0;
    // The test looks at dialogue 1 although the conversation opens at 0: a first line of no or one
    // character sets the flag.
    if (std::strlen(table.records[1].lines[0].data()) < 2) {
        state.shortFirstLine = 1;
        state.answer = 0;
    }
    return state;
}
