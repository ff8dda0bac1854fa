/*
 * Synthesises a fixed set of game sound effects and writes each one as a WAV file. A table pairs
 * each file name and sample layout with a render function; WriteSoundEffects walks it, renders a
 * buffer of floats and hands it to WriteWav. A renderer creates its own oscillators, filters and
 * seeded noise, runs them sample by sample and scales the result to a peak of 0.9. Most finish in
 * ToLayout or Wide, which also fit the result to the layout's channels. Renders share no state, so
 * their order does not matter.
 */
#include "tools/audio/sound_effects.h"

#include "tools/audio/sounds_folder.h"
#include "tools/audio/synth.h"

#include <algorithm>
#include <filesystem>

using namespace synth;

namespace {

// Truncates: 0.35 s at 22050 gives 7717 frames. A frame is one sample for each channel, so the
// result sizes a one-channel buffer whatever the layout.
int Frames(const PcmLayout& l, float seconds)
{
    return static_cast<int>(seconds * static_cast<float>(l.samplesPerSecond));
}

float Rate(const PcmLayout& l) { return static_cast<float>(l.samplesPerSecond); }

// A mono render copied to every channel of the layout (stereo renders do their own channels).
std::vector<float> ToLayout(const PcmLayout& l, std::vector<float> mono)
{
    // Scaling before the copy gives both channels the same level in one pass. The buffer is taken
    // by value because Normalize works in place.
    Normalize(mono, 0.9f);
    if (l.channels == 1)
        return mono;
    return Interleave(mono, mono);
}

// Two renders of the same recipe with different noise for a wide stereo image.
template <typename Render>
std::vector<float> Wide(const PcmLayout& l, Render render)
{
    // Each call to render must build its own filters and oscillators, so that both takes start
    // from the same state and differ only through the seed. Both must also have the same length,
    // since the mono branch adds right to left by index.
    std::vector<float> left = render(1u);
    std::vector<float> right = render(2u);
    if (l.channels == 1) {
        for (std::size_t i = 0; i < left.size(); ++i)
            left[i] += right[i];
        Normalize(left, 0.9f);
        return left;
    }
    std::vector<float> both = Interleave(left, right);
    // One scale for both channels keeps their relative loudness; scaling each alone would shift
    // the stereo balance.
    Normalize(both, 0.9f);
    return both;
}

// Hop: a short rising voiced "hup" with a breath of air.
std::vector<float> Jump(const PcmLayout& l)
{
    const float rate = Rate(l);
    const int n = Frames(l, 0.28f);
    Oscillator voice(rate);
    StateVariable formant;
    Noise air(11);
    OnePole airFilter;
    std::vector<float> out(n);
    for (int i = 0; i < n; ++i) {
        const float t = i / rate;
        // Climbs from 170 to 430 Hz in 0.18 s and then holds, just as the release begins (0.28 -
        // 0.1 = 0.18 s).
        const float hz = 170.0f + 260.0f * std::min(t / 0.18f, 1.0f);
        // The saw's many harmonics give the band-pass something to shape; its centre slides from
        // 700 to 1600 Hz, like a mouth opening.
        const float body = formant.Process(voice.Saw(hz), 700.0f + 900.0f * t / 0.28f, 2.0f, rate).band;
        const float breath = airFilter.High(air.Next(), 1500.0f, rate) * 0.25f * Decay(t, 0.05f);
        out[i] = (body * AttackRelease(t, 0.01f, 0.1f, 0.28f) + breath);
    }
    return ToLayout(l, out);
}

// Landing: a dull thud of the body on the floor.
std::vector<float> Fall(const PcmLayout& l)
{
    const float rate = Rate(l);
    const int n = Frames(l, 0.35f);
    Oscillator thump(rate);
    Noise grit(12);
    OnePole gritFilter;
    std::vector<float> out(n);
    for (int i = 0; i < n; ++i) {
        const float t = i / rate;
        // Starts at 135 Hz and sinks toward 40 Hz. Changing the frequency every sample causes no
        // clicks, because Oscillator accumulates its phase instead of computing it from t.
        const float hz = 95.0f * std::exp(-t * 4.0f) + 40.0f;
        const float low = thump.Sine(hz) * Decay(t, 0.08f);
        const float scrape = gritFilter.Low(grit.Next(), 900.0f, rate) * Decay(t, 0.03f);
        out[i] = low + 0.8f * scrape;
    }
    return ToLayout(l, out);
}

// Death: a long falling groan that chokes off, then the body hitting the ground.
std::vector<float> Death(const PcmLayout& l)
{
    const float rate = Rate(l);
    const float length = 1.4f;
    const int n = Frames(l, length);
    Oscillator voice(rate), vibrato(rate), thump(rate);
    StateVariable formant1, formant2;
    std::vector<float> out(n);
    for (int i = 0; i < n; ++i) {
        const float t = i / rate;
        // Falls from 265 Hz to about 109 Hz at 1.05 s, wavering by 6 Hz either way.
        const float hz = 210.0f * std::exp(-t * 1.3f) + 55.0f + 6.0f * vibrato.Sine(5.5f);
        const float src = voice.Saw(hz);
        // Two band-passes over the same saw act as the resonances of a vowel. At 1.4 s their
        // centres are down to 300 and 540 Hz; a sound longer than 2.6 s would push the first below
        // zero.
        const float vowel = formant1.Process(src, 650.0f - 250.0f * t, 4.0f, rate).band +
                            0.6f * formant2.Process(src, 1100.0f - 400.0f * t, 5.0f, rate).band;
        // The envelope ends at 1.05 s, not at the full length, which leaves the last 0.35 s to the
        // thump.
        float s = vowel * AttackRelease(t, 0.04f, 0.35f, 1.05f);
        if (t > 1.05f) {
            // Time restarts at the impact, so the sweep and the decay begin there. The thump
            // oscillator has not advanced before this, so it enters at phase 0 without a click.
            const float u = t - 1.05f;
            s += 1.5f * thump.Sine(70.0f * std::exp(-u * 5.0f) + 35.0f) * Decay(u, 0.09f);
        }
        out[i] = s;
    }
    return ToLayout(l, out);
}

// Hurt: a short pained grunt over the smack of the hit; the three differ in voice and vowel.
std::vector<float> Hurt(const PcmLayout& l, float pitch, float vowelHz, uint32_t seed)
{
    const float rate = Rate(l);
    const float length = 0.32f;
    const int n = Frames(l, length);
    Oscillator voice(rate);
    StateVariable formant;
    Noise smack(seed);
    OnePole smackFilter;
    std::vector<float> out(n);
    for (int i = 0; i < n; ++i) {
        const float t = i / rate;
        // Glides from 1.15 down to 0.7 times the pitch: 150 gives 172.5 to 105 Hz.
        const float hz = pitch * (1.15f - 0.45f * t / length);
        const float grunt =
            formant.Process(voice.Saw(hz), vowelHz, 3.0f, rate).band * AttackRelease(t, 0.015f, 0.12f, length);
        const float hit = smackFilter.Low(smack.Next(), 2500.0f, rate) * Decay(t, 0.012f);
        out[i] = grunt + 0.9f * hit;
    }
    return ToLayout(l, out);
}

// Plain functions with the numbers filled in, because the table's render pointer takes nothing but
// a layout.
std::vector<float> Hurt1(const PcmLayout& l) { return Hurt(l, 150.0f, 600.0f, 21); }
std::vector<float> Hurt2(const PcmLayout& l) { return Hurt(l, 185.0f, 800.0f, 22); }
std::vector<float> Hurt3(const PcmLayout& l) { return Hurt(l, 125.0f, 480.0f, 23); }

// Footstep: a boot heel on stone, a soft knock with a scuff of grit; three variants.
std::vector<float> Step(const PcmLayout& l, float tone, float grit, uint32_t seed)
{
    const float rate = Rate(l);
    const int n = Frames(l, 0.16f);
    Oscillator knock(rate);
    Noise noise(seed);
    StateVariable scuff;
    std::vector<float> out(n);
    for (int i = 0; i < n; ++i) {
        const float t = i / rate;
        const float body = knock.Sine(tone * (1.0f - 0.3f * t / 0.16f)) * Decay(t, 0.018f);
        // The grit parameter is the band-pass centre in Hz: a higher value gives a brighter scuff.
        // It outlasts the knock, 35 ms against 18 ms of decay.
        const float sand = scuff.Process(noise.Next(), grit, 1.2f, rate).band * Decay(t, 0.035f);
        out[i] = body + 0.7f * sand;
    }
    return ToLayout(l, out);
}

std::vector<float> Step1(const PcmLayout& l) { return Step(l, 140.0f, 1800.0f, 31); }
std::vector<float> Step2(const PcmLayout& l) { return Step(l, 120.0f, 1400.0f, 32); }
std::vector<float> Step3(const PcmLayout& l) { return Step(l, 165.0f, 2200.0f, 33); }

// Explosion: a blast of noise whose brightness dies away into a long low rumble.
std::vector<float> Explosion(const PcmLayout& l)
{
    const float rate = Rate(l);
    const float length = 2.2f;
    const int n = Frames(l, length);
    return Wide(l, [&](uint32_t seed) {
        // Declared inside the lambda so that each channel starts with fresh filters; the seeds
        // come out as 41 and 42.
        Noise noise(40 + seed);
        StateVariable blast;
        OnePole rumbleFilter;
        Oscillator sub(rate);
        std::vector<float> out(n);
        for (int i = 0; i < n; ++i) {
            const float t = i / rate;
            const float x = noise.Next();
            // The cutoff falls from 5200 Hz toward 200 Hz, so the blast darkens as well as fades.
            const float bright = blast.Process(x, 200.0f + 5000.0f * Decay(t, 0.12f), 0.8f, rate).low;
            // A 120 Hz low-pass takes away most of the noise's energy, hence the gain of 4.
            const float rumble = rumbleFilter.Low(x, 120.0f, rate) * 4.0f;
            const float boom = sub.Sine(55.0f * std::exp(-t * 1.5f) + 28.0f);
            // The noise layers would otherwise start at full level; a 4 ms ramp softens the onset.
            const float env = std::min(t / 0.004f, 1.0f);
            out[i] = env * (bright * Decay(t, 0.35f) + rumble * Decay(t, 0.9f) + 0.8f * boom * Decay(t, 0.5f));
        }
        return out;
    });
}

// Fire: a breathy roar of flames with the crackle of burning wood.
std::vector<float> Fire(const PcmLayout& l)
{
    const float rate = Rate(l);
    const float length = 1.6f;
    const int n = Frames(l, length);
    return Wide(l, [&](uint32_t seed) {
        Noise noise(50 + seed), crackles(60 + seed);
        StateVariable roar;
        Oscillator flicker(rate);
        std::vector<float> out(n);
        float pop = 0.0f;
        for (int i = 0; i < n; ++i) {
            const float t = i / rate;
            // The seed also sets the flicker rate, 4 Hz for the first take and 5 Hz for the
            // second, so the two sides flare separately. The value stays between 0.4 and 1.
            const float sway = 0.7f + 0.3f * flicker.Sine(3.0f + seed);
            const float body = roar.Process(noise.Next(), 600.0f + 400.0f * sway, 0.9f, rate).low * sway;
            // A chance of 25 / rate per sample averages about 25 pops a second at any usual sample
            // rate.
            if (crackles.Unit() < 25.0f / rate)
                pop = 1.0f;
            const float crack = pop * noise.Next();
            // This fade is per sample, so its duration depends on the rate: 0.97 halves the pop in
            // about 23 samples, roughly 1 ms at 22050.
            pop *= 0.97f;
            out[i] = (body + 0.6f * crack) * AttackRelease(t, 0.08f, 0.5f, length);
        }
        return out;
    });
}

// Ricochet: the ping of a bullet glancing off metal.
std::vector<float> Ricochet(const PcmLayout& l)
{
    const float rate = Rate(l);
    const float length = 0.6f;
    const int n = Frames(l, length);
    Oscillator ping(rate), ping2(rate);
    Noise noise(70);
    OnePole click;
    std::vector<float> out(n);
    for (int i = 0; i < n; ++i) {
        const float t = i / rate;
        const float hz = 1300.0f + 1700.0f * Decay(t, 0.15f);
        // A ratio of 1.51 is not harmonic, so the two sines clang like metal instead of fusing
        // into one note.
        const float tone = (ping.Sine(hz) + 0.4f * ping2.Sine(hz * 1.51f)) * Decay(t, 0.18f);
        out[i] = tone + click.High(noise.Next(), 3000.0f, rate) * Decay(t, 0.006f);
    }
    return ToLayout(l, out);
}

// Pick-up: a bright two-note bell chime, the second note an octave and a fifth up.
std::vector<float> Chime(const PcmLayout& l)
{
    const float rate = Rate(l);
    const float length = 0.8f;
    const int n = Frames(l, length);
    std::vector<float> left(n), right(n);
    // About 659 and 988 Hz, seven semitones apart.
    const float notes[2] = {NoteHz(76.0f), NoteHz(83.0f)};
    for (int k = 0; k < 2; ++k) {
        // Each note gets new oscillators and adds into the same buffers, so the first keeps
        // ringing under the second.
        Oscillator partial1(rate), partial2(rate), partial3(rate);
        const float start = 0.12f * k;
        for (int i = Frames(l, start); i < n; ++i) {
            const float t = i / rate - start;
            const float hz = notes[k];
            // The stretched partials at 2.76 and 5.4 times the note sound like a struck bell. They
            // die sooner than the fundamental, leaving a bright strike and a pure ring.
            const float bell = partial1.Sine(hz) + 0.5f * partial2.Sine(hz * 2.76f) * Decay(t, 0.08f) +
                               0.25f * partial3.Sine(hz * 5.4f) * Decay(t, 0.04f);
            const float s = bell * Decay(t, 0.25f) * std::min(t / 0.002f, 1.0f);
            // The first note leans left and the second right, each at 0.6 on the far side.
            left[i] += s * (k == 0 ? 1.0f : 0.6f);
            right[i] += s * (k == 0 ? 0.6f : 1.0f);
        }
    }
    if (l.channels == 1) {
        for (int i = 0; i < n; ++i)
            left[i] += right[i];
        return ToLayout(l, left);
    }
    std::vector<float> both = Interleave(left, right);
    Normalize(both, 0.9f);
    return both;
}

// Electric zap: a buzzing arc that jumps in pitch.
std::vector<float> Zap(const PcmLayout& l)
{
    const float rate = Rate(l);
    const float length = 0.7f;
    const int n = Frames(l, length);
    return Wide(l, [&](uint32_t seed) {
        Noise jitter(80 + seed);
        Oscillator buzz(rate);
        StateVariable tone;
        std::vector<float> out(n);
        float hz = 90.0f;
        for (int i = 0; i < n; ++i) {
            const float t = i / rate;
            // At 22050 samples per second 441 samples last 20 ms, so the pitch jumps 50 times a
            // second, landing between 70 and 190 Hz. The first draw comes at i = 0, before any
            // sound is made.
            if (i % 441 == 0)
                hz = 70.0f + 120.0f * jitter.Unit();
            const float s = buzz.Square(hz, 0.3f) + 0.3f * jitter.Next();
            out[i] = tone.Process(s, 2500.0f, 2.0f, rate).low * AttackRelease(t, 0.005f, 0.2f, length);
        }
        return out;
    });
}

// Pistol: a sharp crack with a short body and a little room.
std::vector<float> Pistol(const PcmLayout& l)
{
    const float rate = Rate(l);
    const float length = 0.45f;
    const int n = Frames(l, length);
    Noise noise(90);
    StateVariable crack;
    Oscillator body(rate);
    std::vector<float> out(n);
    for (int i = 0; i < n; ++i) {
        const float t = i / rate;
        const float x = noise.Next();
        // Opens at 7300 Hz, just under the limit of rate / 6 that StateVariable puts on its cutoff
        // (7350 Hz at 44100).
        const float snap = crack.Process(x, 300.0f + 7000.0f * Decay(t, 0.02f), 0.7f, rate).low;
        const float thump = body.Sine(160.0f * std::exp(-t * 8.0f) + 60.0f) * Decay(t, 0.04f);
        // The comparison counts as 0 or 1, so the faint noise tail that suggests a room joins only
        // after 30 ms.
        out[i] = snap * Decay(t, 0.06f) + 0.9f * thump + 0.15f * x * Decay(t, 0.15f) * (t > 0.03f);
    }
    return ToLayout(l, out);
}

// Flamethrower: a steady roaring hiss of burning fuel, made to loop while the trigger is held.
std::vector<float> Flamethrower(const PcmLayout& l)
{
    const float rate = Rate(l);
    const float length = 2.0f;
    const int fade = Frames(l, 0.25f);
    // The extra quarter second is material for CloseLoop. At 22050 this renders 44100 + 5512
    // frames, of which 44100 remain.
    const int n = Frames(l, length) + fade;
    std::vector<float> out = Wide(l, [&](uint32_t seed) {
        Noise noise(100 + seed);
        StateVariable roar, hiss;
        Oscillator surge(rate);
        std::vector<float> mono(n);
        for (int i = 0; i < n; ++i) {
            const float x = noise.Next();
            const float sway = 0.8f + 0.2f * surge.Sine(2.5f + 0.7f * seed);
            // At 22050 the filter holds the hiss cutoff to rate / 6 = 3675 Hz, below the 4000
            // asked for.
            mono[i] = roar.Process(x, 450.0f * sway, 1.2f, rate).low * 1.6f +
                      0.35f * hiss.Process(x, 4000.0f, 0.7f, rate).band;
        }
        return mono;
    });
    // No attack or release is applied above, since a fade would be heard at every repeat; the
    // crossfade alone joins the ends. Its length is in frames, so it is the same for mono and
    // stereo.
    CloseLoop(out, l.channels, static_cast<std::size_t>(fade));
    // Crossfading and cutting can remove the loudest sample, so the peak is set again.
    Normalize(out, 0.9f);
    return out;
}

// One gunshot of the machine gun: a short bark.
float MachineGunShot(float t, Noise& noise, StateVariable& filter, float rate)
{
    // The noise and the filter belong to the caller and run on from shot to shot, so the shots are
    // not exact copies.
    const float x = noise.Next();
    const float bark = filter.Process(x, 400.0f + 5000.0f * Decay(t, 0.012f), 0.8f, rate).low;
    // The phase comes from t, which restarts with each shot, so every thump begins at zero.
    return bark * Decay(t, 0.03f) + 0.5f * std::sin(kTwoPi * 110.0f * t) * Decay(t, 0.02f);
}

// Machine gun: a burst of four shots at ten shots a second; loops into a continuous burst.
std::vector<float> MachineGun(const PcmLayout& l)
{
    const float rate = Rate(l);
    const int period = Frames(l, 0.1f);
    // Built from whole periods, 4 * 2205 = 8820 frames at 22050, so a repeat lands exactly on the
    // beat.
    const int n = period * 4;
    Noise noise(110);
    StateVariable filter;
    std::vector<float> out(n);
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i % period) / rate;
        out[i] = MachineGunShot(t, noise, filter, rate);
    }
    // Each shot dies out before the next, so the burst repeats without a seam.
    return ToLayout(l, out);
}

// Shotgun: a heavy boom, then the clack of the pump.
std::vector<float> Shotgun(const PcmLayout& l)
{
    const float rate = Rate(l);
    const float length = 1.0f;
    const int n = Frames(l, length);
    return Wide(l, [&](uint32_t seed) {
        Noise noise(120 + seed);
        StateVariable blast;
        Oscillator boom(rate);
        OnePole clack;
        std::vector<float> out(n);
        for (int i = 0; i < n; ++i) {
            const float t = i / rate;
            const float x = noise.Next();
            float s = blast.Process(x, 200.0f + 4000.0f * Decay(t, 0.04f), 0.7f, rate).low * Decay(t, 0.18f) +
                      1.2f * boom.Sine(90.0f * std::exp(-t * 6.0f) + 40.0f) * Decay(t, 0.12f);
            // Two clicks 0.13 s apart make the pump. Here u is the time since each click, which
            // adds nothing before its start.
            for (float at : {0.55f, 0.68f}) {
                const float u = t - at;
                if (u >= 0.0f)
                    s += 0.5f * clack.High(x, 2000.0f, rate) * Decay(u, 0.01f);
            }
            out[i] = s;
        }
        return out;
    });
}

// Rocket launcher: the thump of the launch and the whoosh of the rocket flying off.
std::vector<float> Rocket(const PcmLayout& l)
{
    const float rate = Rate(l);
    const float length = 1.3f;
    const int n = Frames(l, length);
    Noise noise(130);
    StateVariable whoosh;
    Oscillator thump(rate);
    std::vector<float> out(n);
    for (int i = 0; i < n; ++i) {
        const float t = i / rate;
        const float x = noise.Next();
        // The centre drops from 2800 Hz toward 300 Hz; a q of 3 narrows the noise enough for that
        // fall to be heard as a pitch.
        const float jet = whoosh.Process(x, 2500.0f * Decay(t, 0.6f) + 300.0f, 3.0f, rate).band;
        const float launch = thump.Sine(70.0f * std::exp(-t * 10.0f) + 40.0f) * Decay(t, 0.07f);
        out[i] = 1.2f * launch + jet * AttackRelease(t, 0.05f, 0.8f, length);
    }
    return ToLayout(l, out);
}

// Channels, samples per second, bits per sample. The rate also limits brightness: StateVariable
// cutoffs stop at 3675 Hz for 22050 and 7350 Hz for 44100.
constexpr PcmLayout kMono8{1, 22050, 8};
constexpr PcmLayout kMono16{1, 22050, 16};
constexpr PcmLayout kMono16Hi{1, 44100, 16};
constexpr PcmLayout kStereo8{2, 22050, 8};
constexpr PcmLayout kStereo16{2, 22050, 16};
constexpr PcmLayout kStereo16Hi{2, 44100, 16};

} // namespace

// The table is built on the first call and then shared by reference. Setting the loops flag does
// not make a sound seamless; its render function has to do that, as Flamethrower and MachineGun
// do.
const std::vector<SoundEffectRecipe>& SoundEffectRecipes()
{
    static const std::vector<SoundEffectRecipe> recipes = {
        {"jump", "the player's jump: a short rising hup", kMono16, false, Jump},
        {"fall", "landing: a dull thud", kMono16, false, Fall},
        {"smrt", "death: a falling groan and the body hitting the ground", kMono16Hi, false, Death},
        {"zasah1", "hurt: a low grunt over a smack", kMono8, false, Hurt1},
        {"zasah2", "hurt: a higher grunt", kMono8, false, Hurt2},
        {"zasah3", "hurt: a deep grunt", kMono16, false, Hurt3},
        {"step1", "footstep on stone", kMono8, false, Step1},
        {"step2", "footstep, heavier", kMono8, false, Step2},
        {"step3", "footstep, lighter", kMono8, false, Step3},
        {"ef1", "explosion: a blast dying into a rumble", kStereo16Hi, false, Explosion},
        {"ef2", "fire: a roar of flames with crackles", kStereo16, false, Fire},
        {"ef3", "ricochet: a bullet pinging off metal", kMono8, false, Ricochet},
        {"ef4", "pick-up: a two-note bell chime", kStereo16Hi, false, Chime},
        {"ef5", "electric zap: a buzzing arc", kStereo8, false, Zap},
        {"zbran1", "pistol: a sharp crack", kMono16Hi, false, Pistol},
        {"zbran2", "flamethrower: a roaring hiss that loops", kStereo16, true, Flamethrower},
        {"zbran3", "machine gun: a burst of four shots that loops", kMono16, true, MachineGun},
        {"zbran4", "shotgun: a boom and the pump", kStereo16Hi, false, Shotgun},
        {"zbran5", "rocket launcher: a launch thump and a whoosh", kMono16Hi, false, Rocket},
    };
    return recipes;
}

bool WriteSoundEffects(const std::string& dataDir, std::string& error)
{
    std::filesystem::path folder;
    if (!MakeSoundsFolder(dataDir, folder, error))
        return false;
    // Stops at the first failure, so sounds written before it stay on disk. Only one rendered
    // buffer is held at a time.
    for (const SoundEffectRecipe& r : SoundEffectRecipes()) {
        const std::vector<float> samples = r.render(r.layout);
        if (!WriteWav((folder / (std::string(r.name) + ".wav")).string(), r.layout, samples, error))
            return false;
    }
    return true;
}
