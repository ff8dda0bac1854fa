/*
 * Writes a saved game as a header followed by a body of records, and reads it back with a distinct
 * refusal for each kind of fault. Decoding checks the header and the checksum first, then reads
 * the records, then checks their values. Writer and reader must go through the records in the same
 * order, as the body holds no tags to find them by.
 */
#include "game/save/save_file.h"

#include "common/crc32.h"
#include "game/save/save_io.h"

#include <cstdio>
#include <cstring>

namespace {

// One template serves both reading and writing, so the two cannot disagree on the field order.
// Moving, adding or removing a field changes the file format.
template <typename Io, typename S>
void VisitSummary(Io& io, S& s)
{
    io(s.levelNumber), io(s.levelPart), io(s.score), io(s.levelTimeMs), io(s.savedAt);
}

template <typename Io, typename S>
void VisitHead(Io& io, S& s)
{
    VisitSummary(io, s.summary);
    io(s.thumbnail.rgb);
    io(s.fingerprint.levelFile), io(s.fingerprint.objectFile);
}

SaveCheck Refuse(SaveRefusal why, std::string detail) { return {why, std::move(detail)}; }

// The records' own checks, then that the summary agrees with the run it describes.
SaveCheck CheckRecords(const SavedGame& s)
{
    // The first fault found is kept and the later checks are skipped. The dialogue check comes
    // after the objects because it relies on their count.
    const char* why = CheckPlayer(s.player);
    if (!why)
        why = CheckProgress(s.progress);
    if (!why)
        why = CheckObjects(s.objects);
    if (!why)
        why = CheckEffects(s.effects);
    if (!why)
        why = CheckDialogue(s.dialogue, s.objects.count);
    // The level is stored twice, in the summary and in the progress record, and the two must
    // agree.
    if (!why && (s.summary.levelNumber != s.progress.progress.levelNumber ||
                 s.summary.levelPart != s.progress.progress.levelPart))
        why = "souhrn neodpovida stavu";
    if (why)
        return Refuse(SaveRefusal::Corrupt, why);
    return {};
}

SaveCheck ReadBody(std::span<const uint8_t> body, SavedGame& s)
{
    SaveReader in(body);
    VisitHead(in, s);
    ReadPlayer(in, s.player);
    ReadProgress(in, s.progress);
    ReadObjects(in, s.objects);
    // The object count is checked before anything else reads on, so a count past the table is
    // told as such and not as a short body.
    if (s.objects.count > kMaxLevelObjects)
        return Refuse(SaveRefusal::Corrupt, "prilis mnoho objektu");
    ReadEffects(in, s.effects);
    ReadDialogue(in, s.dialogue);
    // The reads above are not checked one by one; number faults and a short body are noticed here,
    // after the last record. By then `s` is partly filled, so it must not be used after a refusal.
    if (in.notFinite)
        return Refuse(SaveRefusal::Corrupt, "neplatne cislo s plovouci carkou");
    if (!in.ok())
        return Refuse(SaveRefusal::Corrupt, "telo je kratsi nez jeho zaznamy");
    // A body longer than its records is refused too, so its length has to match them exactly.
    if (in.in.remaining() != 0)
        return Refuse(SaveRefusal::Corrupt, "za zaznamy zbyvaji bajty");
    return CheckRecords(s);
}

} // namespace

std::vector<uint8_t> SealSaveBody(std::span<const uint8_t> body, uint32_t version)
{
    ByteWriter out;
    for (char c : kSaveMagic)
        out.Put(static_cast<uint8_t>(c));
    out.Put(version);
    out.Put(static_cast<uint32_t>(body.size()));
    // The checksum covers the body only; the decoder compares the signature, version and length on
    // their own.
    out.Put(Crc32(body));
    out.bytes.insert(out.bytes.end(), body.begin(), body.end());
    return std::move(out.bytes);
}

std::vector<uint8_t> EncodeSavedGame(const SavedGame& s)
{
    SaveWriter out;
    VisitHead(out, s);
    WritePlayer(out, s.player);
    WriteProgress(out, s.progress);
    WriteObjects(out, s.objects);
    WriteEffects(out, s.effects);
    WriteDialogue(out, s.dialogue);
    return SealSaveBody(out.out.bytes);
}

SaveCheck DecodeSavedGame(std::span<const uint8_t> bytes, SavedGame& s)
{
    // Guarantees that the header reads below and the later subspan stay inside the data.
    if (bytes.size() < kSaveHeaderBytes)
        return Refuse(SaveRefusal::Truncated, "kratsi nez hlavicka");
    ByteReader header(bytes.first(kSaveHeaderBytes));
    char magic[4];
    header.Bytes(magic, sizeof magic);
    const uint32_t version = header.Get<uint32_t>();
    const uint32_t length = header.Get<uint32_t>();
    const uint32_t crc = header.Get<uint32_t>();
    // The signature comes before the version, so a foreign file is told as no save and not as a
    // save of another version.
    if (std::memcmp(magic, kSaveMagic, sizeof magic) != 0)
        return Refuse(SaveRefusal::NotASave, "chybny podpis souboru");
    // Decided before length and checksum are looked at, so a save of another version is reported
    // as that even when its body is cut.
    if (version != kSaveVersion) {
        char detail[64];
        std::snprintf(detail, sizeof detail, "verze %u, hra zna verzi %u", version, kSaveVersion);
        return Refuse(SaveRefusal::OtherVersion, detail);
    }
    if (length > kMaxSaveBodyBytes)
        return Refuse(SaveRefusal::Damaged, "delka tela mimo rozsah");
    const std::span<const uint8_t> rest = bytes.subspan(kSaveHeaderBytes);
    // With a stated length of 1000, 990 bytes after the header are Truncated and 1010 are Damaged.
    if (rest.size() < length)
        return Refuse(SaveRefusal::Truncated, "kratsi nez udava hlavicka");
    if (rest.size() > length)
        return Refuse(SaveRefusal::Damaged, "za telem zbyvaji bajty");
    // Checked before any record is read, so Damaged means changed bytes, while Corrupt means a
    // body that matches its checksum but breaks the records' rules.
    if (Crc32(rest) != crc)
        return Refuse(SaveRefusal::Damaged, "kontrolni soucet nesouhlasi");
    return ReadBody(rest, s);
}
