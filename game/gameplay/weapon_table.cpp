/*
 * Parses the weapon file into the weapon table word by word. LoadWeapons empties the weapon list,
 * reads the file and passes each "zbran" block to ReadWeapon and each "bonusy" block to
 * ReadBonuses. All share one scanner, so each reader has to consume its block to the end for the
 * next one to be found. A weapon number that cannot be read leaves its field at the default.
 */
#include "game/gameplay/weapon_table.h"

#include "common/byte_reader.h"
#include "game/audio/sound_system.h"
#include "game/base/file_rows.h"
#include "game/base/log.h"
#include "game/effects/text_scanner.h"
#include "platform/files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kLargestWeaponFile = std::size_t(1) << 20;

template <std::size_t N>
void CopyName(char (&out)[N], std::string_view name)
{
    const std::size_t n = std::min(name.size(), N - 1);
    std::memcpy(out, name.data(), n);
    out[n] = '\0';
}

template <typename Field>
void ReadField(TextScanner& s, Field& out)
{
    int32_t value = 0;
    if (s.Int(value))
        out = static_cast<Field>(value);
}

// Tests one word of a weapon against the keywords and reads the number of the one it is.
void ApplyWeaponKeyword(TextScanner& s, const std::string& word, WeaponDef& w)
{
    // An unknown word is passed over alone; its number then arrives as the next word and matches
    // nothing either.
    if (word == "kadence") {
        ReadField(s, w.cadenceMs);
    } else if (word == "plynula") {
        int32_t value = 0;
        if (s.Int(value))
            w.continuous = value != 0 ? 1 : 0;
    } else if (word == "damage") {
        ReadField(s, w.damage);
    } else if (word == "dosah") {
        ReadField(s, w.range);
    } else if (word == "tolerance") {
        ReadField(s, w.tolerance);
    } else if (word == "efekthrac") {
        ReadField(s, w.playerEffect);
    } else if (word == "efektstopa") {
        ReadField(s, w.impactEffect);
    }
}

// Needed although the members start with the same values: a slot may still hold a weapon from an
// earlier load.
void SetWeaponDefaults(WeaponDef& w)
{
    w.cadenceMs = 200;
    w.damage = 100;
    w.tolerance = 0;
    w.range = 5000;
    w.continuous = 0;
    w.playerEffect = -1;
    w.impactEffect = -1;
    CopyName(w.name, "Beze jm\xE9na");
}

void LoadWeaponSound(WeaponDef& w, int number, SoundSystem* sounds)
{
    if (sounds == nullptr)
        return;
    char file[32];
    std::snprintf(file, sizeof file, "Sounds\\zbran%d.wav", number);
    w.sound = std::make_unique<Sound>();
    w.sound->LoadSound(file, *sounds);
}

// One weapon after "zbran": its name, then keyword-number pairs up to "end".
void ReadWeapon(TextScanner& s, WeaponTable& table, int blockNumber, SoundSystem* sounds)
{
    // A weapon too many is read into a scratch entry, so that the scanner still gets past its
    // "end".
    const bool stored = table.weaponCount < kMaxWeapons;
    WeaponDef scratch;
    WeaponDef& w = stored ? table.weapons[table.weaponCount] : scratch;
    SetWeaponDefaults(w);
    std::string word;
    if (!s.Word(word))
        return;
    CopyName(w.name, word);
    // The count rises only after the block is read, so the first weapon, at index 0, gets
    // zbran1.wav here.
    if (stored)
        LoadWeaponSound(w, table.weaponCount + 1, sounds);
    // A block whose name is "end" closes at once and keeps the default numbers.
    bool closed = word == "end";
    while (!closed) {
        ApplyWeaponKeyword(s, word, w);
        if (!s.Word(word))
            break;
        closed = word == "end";
    }
    if (!closed)
        LogWarning("Zbran %d neni ukoncena slovem end.", blockNumber);
    if (!stored) {
        LogWarning("Prilis mnoho zbrani, zbran %d vynechana.", blockNumber);
        return;
    }
    LogDetail("&nbsp;&nbsp;&nbsp;&nbsp;Zbran %d nahrana.", table.weaponCount);
    ++table.weaponCount;
}

// The eleven lines "price word1 word2": a second word "end" closes a one-word name, otherwise the
// line's own "end" follows the two words.
void ReadBonuses(TextScanner& s, WeaponTable& table)
{
    for (BonusDef& b : table.bonuses) {
        int32_t price = 0;
        s.Int(price);
        std::string first, second;
        if (!s.Word(first))
            break;
        b.price = static_cast<uint16_t>(price);
        // With "50 A end" the second word closes the line. With "50 A B end" the name becomes "A
        // B" and one more word has to be read, or "end" would stand where the next price is
        // expected.
        if (!s.Word(second) || second == "end") {
            CopyName(b.name, first);
            continue;
        }
        CopyName(b.name, first + " " + second);
        std::string closing;
        s.Word(closing);
    }
    LogDetail("&nbsp;&nbsp;&nbsp;&nbsp;Bonusy nahrany.");
}

} // namespace

void LoadWeapons(WeaponTable& table, SoundSystem* sounds)
{
    LogInfo("Nahravam zbrane...");
    // Emptied before the file is read, so a failed read leaves no weapons. The bonuses are not
    // cleared.
    table.weaponCount = 0;
    for (WeaponDef& w : table.weapons)
        w.sound.reset();
    std::vector<uint8_t> bytes;
    const FileRead read = platform::ReadGameFile("Objects\\zbrane.txt", kLargestWeaponFile, bytes);
    if (read != FileRead::Ok) {
        LogUnusableFile("Objects\\zbrane.txt", read);
        LogError("Nepodarilo se otevrit soubor %s.", "Objects\\zbrane.txt");
        return;
    }
    TextScanner s(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    std::string word;
    int blockNumber = 0;
    while (s.Word(word)) {
        if (word == "zbran")
            ReadWeapon(s, table, blockNumber++, sounds);
        else if (word == "bonusy")
            ReadBonuses(s, table);
    }
}
