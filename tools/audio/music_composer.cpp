/*
 * Composes looping music from short style descriptions and writes each track as a WMA file. A
 * style's tempo and bar count fix the loop's length, its seed drives two random motifs, and for
 * each bar the pads, bass, melody and drums are added into one shared stereo buffer. Notes that
 * ring past the end wrap round to the start, so the loop closes without a gap. The finished mix is
 * interleaved and normalised before it goes to the encoder.
 */
#include "tools/audio/music_composer.h"

#include "tools/audio/sounds_folder.h"
#include "tools/audio/synth.h"
#include "tools/audio/wma_encoder.h"

#include <algorithm>
#include <filesystem>

using namespace synth;

namespace {

// Semitones above the tonic for the seven scale steps.
constexpr int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
constexpr int kMinor[7] = {0, 2, 3, 5, 7, 8, 10};

// A stereo buffer of the loop's length; everything written past the end continues at the start.
class LoopBuffer {
public:
    // The length must be above zero, since Add takes the frame number modulo it.
    LoopBuffer(std::size_t frames, float rate) : left_(frames), right_(frames), rate_(rate) {}

    float rate() const { return rate_; }
    std::size_t frames() const { return left_.size(); }

    // Samples are summed, so voices can be added in any order of time. Pan runs from -1 (left) to
    // 1 (right): the centre gives each side 0.7071 of the sample, a full turn gives one side
    // 1.4142 and the other nothing.
    void Add(std::size_t frame, float sample, float pan)
    {
        const std::size_t i = frame % left_.size();
        left_[i] += sample * (1.0f - pan) * 0.5f * 2.0f * 0.7071f;
        right_[i] += sample * (1.0f + pan) * 0.5f * 2.0f * 0.7071f;
    }

    // Interleaving comes first, so a single Normalize call handles both channels of the whole mix.
    // The levels passed to the voices therefore matter relative to each other.
    std::vector<float> Take()
    {
        std::vector<float> out = Interleave(left_, right_);
        Normalize(out, 0.8f);
        return out;
    }

private:
    std::vector<float> left_, right_;
    float rate_;
};

// MIDI note of scale degree `degree` (may pass the octave) above the tonic.
int DegreeNote(const TrackStyle& s, int degree)
{
    const int* scale = s.minor ? kMinor : kMajor;
    // Plain division rounds towards zero, so negative degrees need their own form to round down.
    // Degree -1 gives octave -1 and step 6, in minor 10 - 12 = -2 semitones; degree 9 gives octave
    // 1 and step 2, which is 15.
    const int octave = degree >= 0 ? degree / 7 : -((6 - degree) / 7);
    const int step = degree - octave * 7;
    return s.rootNote + octave * 12 + scale[step];
}

// A pad voice: three slightly detuned saws, low-passed, swelling in and fading out.
void Pad(LoopBuffer& out, std::size_t start, float seconds, int note, float level, float pan)
{
    const float rate = out.rate();
    const float hz = NoteHz(static_cast<float>(note));
    // Oscillators and filters keep their state from sample to sample, so each note has its own
    // set. The 0.4 percent detuning makes the three saws drift against each other.
    Oscillator a(rate), b(rate), c(rate);
    OnePole filter1, filter2;
    const float release = 0.6f;
    // The release is added to the note's length, so one chord is still fading while the next
    // swells in.
    const int n = static_cast<int>((seconds + release) * rate);
    for (int i = 0; i < n; ++i) {
        const float t = i / rate;
        const float x = a.Saw(hz) + b.Saw(hz * 1.004f) + c.Saw(hz * 0.996f);
        // Two one-pole filters in a row cut the highs more steeply than one.
        const float y = filter2.Low(filter1.Low(x, 1400.0f, rate), 1400.0f, rate);
        out.Add(start + i, y * level * AttackRelease(t, 0.25f, release, seconds + release), pan);
    }
}

// A bass note: a saw through a resonant low-pass that closes after the attack.
void Bass(LoopBuffer& out, std::size_t start, float seconds, int note, float level)
{
    const float rate = out.rate();
    const float hz = NoteHz(static_cast<float>(note));
    Oscillator osc(rate);
    StateVariable filter;
    const int n = static_cast<int>((seconds + 0.05f) * rate);
    for (int i = 0; i < n; ++i) {
        const float t = i / rate;
        // The 900 Hz on top fade away with Decay, leaving the cutoff at 200 Hz for the rest of the
        // note.
        const float cutoff = 200.0f + 900.0f * Decay(t, 0.08f);
        const float y = filter.Process(osc.Saw(hz), cutoff, 1.8f, rate).low;
        out.Add(start + i, y * level * AttackRelease(t, 0.005f, 0.05f, seconds + 0.05f), 0.0f);
    }
}

// A melody note in the track's lead voice.
void Lead(LoopBuffer& out, LeadVoice voice, std::size_t start, float seconds, int note, float level, float pan,
          Noise& noise)
{
    const float rate = out.rate();
    const float hz = NoteHz(static_cast<float>(note));
    // The period is cut to whole samples: at 44100 frames a second a 440 Hz note gets a line of
    // 100. At least two are kept so that each sample has a neighbour to average with.
    if (voice == LeadVoice::Pluck) {
        // Karplus-Strong: a burst of noise circulating in a delay line of one period.
        std::vector<float> line(std::max(2, static_cast<int>(rate / hz)));
        for (float& v : line)
            v = noise.Next();
        const int n = static_cast<int>((seconds + 0.8f) * rate);
        for (int i = 0; i < n; ++i) {
            const std::size_t k = i % line.size();
            const float y = line[k];
            // Averaging with the next sample wears down the high partials first, and the factor
            // 0.996 makes the whole string die away.
            line[k] = 0.5f * (y + line[(k + 1) % line.size()]) * 0.996f;
            out.Add(start + i, y * level * AttackRelease(i / rate, 0.0f, 0.1f, seconds + 0.8f), pan);
        }
        return;
    }
    Oscillator a(rate), b(rate);
    OnePole filter;
    // The tail is time added after the note's length: a long ring for the bell, a short release
    // for the square voice.
    const float tail = voice == LeadVoice::Bell ? 1.2f : 0.08f;
    const int n = static_cast<int>((seconds + tail) * rate);
    for (int i = 0; i < n; ++i) {
        const float t = i / rate;
        float y;
        if (voice == LeadVoice::Bell)
            y = (a.Sine(hz) + 0.35f * b.Sine(hz * 3.0f) * Decay(t, 0.15f)) * Decay(t, 0.45f);
        else
            y = filter.Low(a.Square(hz, 0.35f) + 0.3f * b.Saw(hz * 2.0f), 2400.0f, rate) *
                AttackRelease(t, 0.01f, tail, seconds + tail);
        out.Add(start + i, y * level, pan);
    }
}

void Kick(LoopBuffer& out, std::size_t start, float level)
{
    const float rate = out.rate();
    Oscillator osc(rate);
    const int n = static_cast<int>(0.3f * rate);
    for (int i = 0; i < n; ++i) {
        const float t = i / rate;
        // The pitch drops quickly towards 45 Hz while the volume fades more slowly, which makes
        // the thump.
        out.Add(start + i, osc.Sine(45.0f + 110.0f * Decay(t, 0.03f)) * Decay(t, 0.12f) * level, 0.0f);
    }
}

void Snare(LoopBuffer& out, std::size_t start, float level, Noise& noise)
{
    const float rate = out.rate();
    Oscillator osc(rate);
    OnePole filter;
    const int n = static_cast<int>(0.25f * rate);
    for (int i = 0; i < n; ++i) {
        const float t = i / rate;
        // High-passed noise makes the rattle, and a 185 Hz sine that fades sooner gives the drum
        // its body.
        const float y =
            filter.High(noise.Next(), 900.0f, rate) * Decay(t, 0.06f) + 0.5f * osc.Sine(185.0f) * Decay(t, 0.04f);
        out.Add(start + i, y * level, 0.1f);
    }
}

void HiHat(LoopBuffer& out, std::size_t start, float level, float pan, Noise& noise)
{
    const float rate = out.rate();
    OnePole filter;
    const int n = static_cast<int>(0.06f * rate);
    for (int i = 0; i < n; ++i) {
        const float t = i / rate;
        out.Add(start + i, filter.High(noise.Next(), 7000.0f, rate) * Decay(t, 0.015f) * level, pan);
    }
}

// Two bars of melody (eighth notes on scale degrees), repeated with a variation in the second half.
struct Motif {
    // Eight steps belong to each bar. The degree is stored for silent steps too, and sounds
    // decides whether it is played.
    int degree[16];
    bool sounds[16];
};

Motif MakeMotif(const TrackStyle& s, int chordOfBar0, int chordOfBar1, Noise& choice)
{
    Motif m{};
    // Seven degrees up is one octave, so the motif opens on the first chord's root an octave
    // higher.
    int degree = chordOfBar0 + 7;
    for (int i = 0; i < 16; ++i) {
        const int chord = i < 8 ? chordOfBar0 : chordOfBar1;
        const bool strong = i % 4 == 0;
        // Strong steps draw no random number here because the test stops early. Adding or dropping
        // a draw shifts the sequence and changes the rest of the melody for the same seed.
        m.sounds[i] = strong || choice.Unit() < (s.drums > 0.5f ? 0.55f : 0.4f);
        if (strong) {
            // Strong beats land on a tone of the chord near the current pitch.
            const int tones[3] = {chord + 7, chord + 9, chord + 11};
            // On a tie the lower tone stays, as the comparison is strict: from degree 8 over chord
            // 0, tones 7 and 9 are equally near and 7 is taken.
            int best = tones[0];
            for (int t : tones)
                if (std::abs(t - degree) < std::abs(best - degree))
                    best = t;
            degree = best;
        } else {
            // The melody wanders by up to two degrees either way, also through silent steps, and
            // is then held between 4 and 16.
            degree += static_cast<int>(choice.Unit() * 5.0f) - 2;
            degree = std::clamp(degree, 4, 16);
        }
        m.degree[i] = degree;
    }
    return m;
}

} // namespace

// A bar has four beats: 12 bars at 84 beats per minute last 12 * 4 * 60 / 84 = 34.3 seconds.
double TrackSeconds(const TrackStyle& style) { return style.bars * 4 * 60.0 / style.beatsPerMinute; }

std::vector<float> ComposeTrack(const TrackStyle& s, int samplesPerSecond)
{
    const float rate = static_cast<float>(samplesPerSecond);
    // Kept as a fraction, since a beat is seldom a whole number of frames: 128 beats per minute at
    // 44100 gives 20671.875.
    const double beatFrames = 60.0 * samplesPerSecond / s.beatsPerMinute;
    const std::size_t totalFrames = static_cast<std::size_t>(beatFrames * 4 * s.bars + 0.5);
    LoopBuffer out(totalFrames, rate);
    // Melody choices, drums and plucks each have their own generator, so a change in the drum part
    // leaves the tune alone. The same style gives the same track again.
    Noise choice(s.seed), drumNoise(s.seed + 1000), pluckNoise(s.seed + 2000);
    const float beatSec = static_cast<float>(60.0 / s.beatsPerMinute);
    // Each position is rounded from the start of the track, so rounding errors do not add up from
    // beat to beat.
    auto at = [&](double beats) { return static_cast<std::size_t>(beats * beatFrames + 0.5); };

    // Motifs for each pair of bars of the progression; the second pass through the loop varies them.
    Motif motifs[2] = {MakeMotif(s, s.progression[0], s.progression[1], choice),
                       MakeMotif(s, s.progression[2], s.progression[3], choice)};

    for (int bar = 0; bar < s.bars; ++bar) {
        const int chord = s.progression[bar % 4];
        const double barBeat = bar * 4.0;
        // Pads: the chord's root, third and fifth.
        for (int k = 0; k < 3; ++k)
            Pad(out, at(barBeat), 4.0f * beatSec - 0.05f, DegreeNote(s, chord + 2 * k), 0.05f, -0.4f + 0.4f * k);
        // Bass: eighths on the root, jumping to the octave on the off-beats when the kit plays.
        for (int e = 0; e < 8; ++e) {
            // Without drums the bass plays on whole beats, and its notes are lengthened below to
            // fill the gap.
            if (s.drums <= 0.0f && e % 2 == 1)
                continue;
            // Two octaves below the chord's root; with root note 52 and chord 0 that is 28, and 40
            // on eighths 3 and 7 when the kit is strong enough.
            const int note = DegreeNote(s, chord) - 24 + ((s.drums > 0.5f && e % 4 == 3) ? 12 : 0);
            Bass(out, at(barBeat + e * 0.5), (s.drums > 0.0f ? 0.45f : 0.95f) * beatSec, note, 0.22f);
        }
        // Melody.
        const Motif& m = motifs[(bar / 2) % 2];
        const bool variation = bar >= s.bars / 2;
        for (int e = 0; e < 8; ++e) {
            const int step = (bar % 2) * 8 + e;
            if (!m.sounds[step])
                continue;
            // In the second half of the track the seventh eighth of a bar is raised by two scale
            // degrees.
            const int degree = m.degree[step] + (variation && e == 6 ? 2 : 0);
            // Steps cycle through left, centre and right: -0.3, 0 and 0.3.
            const float pan = (step % 3 - 1) * 0.3f;
            Lead(out, s.lead, at(barBeat + e * 0.5), 0.45f * beatSec, DegreeNote(s, degree), 0.16f, pan, pluckNoise);
        }
        // Drums.
        if (s.drums > 0.0f) {
            for (int b = 0; b < 4; ++b) {
                // The kick falls on the first and third beat, and on all four when drums is above
                // 0.7. The value also scales the volume of the whole kit.
                if (b % 2 == 0 || s.drums > 0.7f)
                    Kick(out, at(barBeat + b), 0.5f * s.drums);
                if (b % 2 == 1)
                    Snare(out, at(barBeat + b), 0.3f * s.drums, drumNoise);
            }
            for (int e = 0; e < 8; ++e)
                HiHat(out, at(barBeat + e * 0.5), (e % 2 ? 0.08f : 0.12f) * s.drums, 0.3f, drumNoise);
        }
    }
    return out.Take();
}

const std::vector<TrackStyle>& DemoTracks()
{
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid. A row holds name, tempo, root note, minor flag, progression, bars, drums, lead voice
    // and seed; the name also becomes the file name.
    static const std::vector<TrackStyle> tracks = {
        {"menumusic", 84.0f, 57, true, {0, 5, 3, 4}, 12, 0.0f, LeadVoice::Bell, 101},
        {"music1", 128.0f, 52, true, {0, 5, 6, 4}, 16, 1.0f, LeadVoice::Pluck, 111},
        {"music2", 118.0f, 50, true, {0, 3, 4, 0}, 16, 0.8f, LeadVoice::Square, 122},
        {"music3", 136.0f, 55, true, {0, 6, 5, 4}, 16, 1.0f, LeadVoice::Pluck, 133},
        {"music4", 100.0f, 53, false, {0, 4, 5, 3}, 12, 0.6f, LeadVoice::Bell, 144},
        {"music5", 140.0f, 48, true, {0, 0, 5, 6}, 16, 1.0f, LeadVoice::Square, 155},
        {"music6", 110.0f, 54, true, {0, 3, 6, 4}, 16, 0.7f, LeadVoice::Pluck, 166},
        {"music7", 124.0f, 56, true, {0, 5, 3, 6}, 16, 0.9f, LeadVoice::Square, 177},
        {"music8", 96.0f, 51, false, {0, 5, 3, 4}, 12, 0.5f, LeadVoice::Bell, 188},
        {"music9", 132.0f, 49, true, {0, 6, 3, 4}, 16, 1.0f, LeadVoice::Pluck, 199},
        {"music10", 144.0f, 52, true, {0, 1, 5, 4}, 16, 1.0f, LeadVoice::Square, 210},
        {"Music", 105.0f, 55, false, {0, 3, 4, 4}, 12, 0.6f, LeadVoice::Pluck, 221},
    };
    return tracks;
}

bool WriteDemoMusic(const std::string& dataDir, std::string& error)
{
    std::filesystem::path folder;
    if (!MakeSoundsFolder(dataDir, folder, error))
        return false;
    // One options object supplies the sample rate for composing and for encoding; two different
    // rates would change pitch and tempo.
    const WmaOptions options;
    for (const TrackStyle& t : DemoTracks()) {
        const std::vector<float> samples = ComposeTrack(t, options.samplesPerSecond);
        // The first failure ends the run with the encoder's error, and tracks already written stay
        // in the folder.
        if (!WriteWma((folder / (std::string(t.name) + ".wma")).string(), samples, options, error))
            return false;
    }
    return true;
}
