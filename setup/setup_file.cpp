/*
 * Moves the dialog's settings between memory and a 48-byte file image, the record first and then
 * one byte per preset. Reading lays the bytes found over what the caller already holds, so
 * defaults must be in place beforehand. Writing builds the whole image in memory before the file
 * is touched.
 */
#include "setup/setup_file.h"

#include "common/atomic_file.h"
#include "common/game_folders.h"
#include "common/regular_file.h"

#include <algorithm>
#include <vector>

bool ReadSetupFile(const std::string& path, SetupFileContents& contents)
{
    // Never more than the 48 bytes we know, whatever the file's size; only a regular file.
    std::vector<uint8_t> image;
    const FileRead read = ReadRegularFile(path, kSetupFileSize, image);
    if (read != FileRead::Ok && read != FileRead::TooLarge)
        return false;
    const std::size_t got = image.size();
    OverlaySetupRecordBytes(contents.record, image.data(), got);
    for (std::size_t i = 0; i < contents.presetChoice.size(); ++i) {
        // A 46-byte file replaces presets 0 and 1 only (44 and 45 are below 46).
        if (kSetupRecordSize + i < got)
            contents.presetChoice[i] = image[kSetupRecordSize + i];
    }
    return true;
}

bool WriteSetupFile(const std::string& path, const SetupFileContents& contents)
{
    SetupRecord record = contents.record;
    record.reserved[0] = 0;
    record.reserved[1] = 0;
    std::array<uint8_t, kSetupFileSize> image{};
    auto bytes = SetupRecordBytes(record);
    std::copy(bytes.begin(), bytes.end(), image.begin());
    for (std::size_t i = 0; i < contents.presetChoice.size(); ++i)
        image[kSetupRecordSize + i] = contents.presetChoice[i] != 0 ? 1 : 0;
    // The player's config folder is made on the first OK.
    return CreateParentFolder(path) && WriteFileAtomically(path, image.data(), image.size());
}
