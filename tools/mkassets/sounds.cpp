// The four sound effects, synthesised as 22050 Hz 16-bit mono so each file is exactly as long as
// the game reads: 44 header bytes plus two bytes a sample.
#include <algorithm>
#include <cmath>
#include <functional>

#include "game/zq_layout.h"
#include "platform/audio/wav_writer.h"
#include "tools/mkassets/assets.h"

namespace Assets {

namespace {

constexpr int Rate = 22050;
constexpr size_t HeaderBytes = 44;

// One-pole low-pass whose cut-off may move every sample.
class LowPass {
public:
    float Run(float in, float cutoff)
    {
        float k = 1 - std::exp(-2 * Pi * cutoff / Rate);
        State += (in - State) * k;
        return State;
    }

private:
    float State = 0;
};

// Oscillator that integrates its frequency, so sweeps stay smooth.
class Phase {
public:
    float Step(float freq)
    {
        Value += freq / Rate;
        Value -= std::floor(Value);
        return Value;
    }

private:
    float Value = 0;
};

float Sine(float phase)
{
    return std::sin(2 * Pi * phase);
}
float Rise(float t, float seconds)
{
    return Clamp01(t / seconds);
}

std::vector<float> Render(size_t fileBytes, const std::function<float(float t)>& voice)
{
    std::vector<float> out((fileBytes - HeaderBytes) / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = voice(static_cast<float>(i) / Rate);
    return out;
}

// Peak at -1.5 dBFS, short fades at both ends against clicks, then a complete mono RIFF file.
std::vector<uint8_t> Wave(std::vector<float> s)
{
    float peak = 0;
    for (float v : s)
        peak = std::max(peak, std::abs(v));
    const float gain = peak > 0 ? 0.84f / peak : 0;
    const size_t fadeIn = Rate / 1000, fadeOut = Rate / 100;
    for (size_t i = 0; i < s.size(); ++i) {
        float k = gain * std::min(1.0f, static_cast<float>(i) / fadeIn);
        if (i + fadeOut > s.size())
            k *= static_cast<float>(s.size() - i) / fadeOut;
        s[i] *= k;
    }
    std::vector<int16_t> pcm(s.size());
    for (size_t i = 0; i < s.size(); ++i)
        pcm[i] = static_cast<int16_t>(std::lround(s[i] * 32767));
    return Platform::WavBytes(pcm.data(), pcm.size(), Rate, 1);
}

}  // namespace

std::vector<uint8_t> ShotWave()
{
    // A bright "pew": a falling square-ish tone over a sub voice, with a short noisy attack.
    Phase lead, sub;
    LowPass tone;
    Random noise(101);
    return Wave(Render(ZqLayout::ShotSound.Bytes, [&](float t) {
        float freq = 1500 * std::exp(-t * 10) + 260;
        float square = std::tanh(3.5f * Sine(lead.Step(freq)));
        float body = Sine(sub.Step(freq * 0.5f)) * 0.5f;
        float click = (noise.Unit() * 2 - 1) * std::exp(-t * 160) * 0.6f;
        float env = Rise(t, 0.002f) * std::exp(-t * 13);
        return tone.Run((square * 0.7f + body) * env + click, 5000);
    }));
}

std::vector<uint8_t> ShipHitWave()
{
    // Heavy impact: a falling thump, a noise blast closing down, and a sinking warning tone.
    Phase thump, alarm;
    LowPass blast, crunch;
    Random noise(202);
    return Wave(Render(ZqLayout::ShipHitSound.Bytes, [&](float t) {
        float kick = Sine(thump.Step(150 * std::exp(-t * 7) + 42)) * std::exp(-t * 5.5f);
        float white = noise.Unit() * 2 - 1;
        float roar = blast.Run(white, 3800 * std::exp(-t * 4) + 180) * std::exp(-t * 4.2f) * 1.6f;
        float grit = crunch.Run(white, 900) * std::exp(-t * 14) * 1.2f;
        float wobble = 1 + 0.05f * std::sin(2 * Pi * 18 * t);
        float warn = std::tanh(2.5f * Sine(alarm.Step((620 * std::exp(-t * 1.8f) + 110) * wobble)));
        warn *= Rise(t, 0.02f) * std::exp(-t * 3.5f) * 0.28f;
        return std::tanh(1.4f * (kick + roar + grit + warn));
    }));
}

std::vector<uint8_t> ShooterHitWave()
{
    // Metal struck and blown apart: a ringing clang over a rolling explosion with crackle.
    const float partials[][3] = {
        {523, 0.30f, 6}, {1381, 0.18f, 8}, {2212, 0.12f, 11}, {2934, 0.08f, 14}};
    LowPass blast, rumble, crackle;
    Random noise(303), sparks(304);
    return Wave(Render(ZqLayout::ShooterHitSound.Bytes, [&](float t) {
        float white = noise.Unit() * 2 - 1;
        float boom = blast.Run(white, 5200 * std::exp(-t * 3.5f) + 160) * Rise(t, 0.003f) *
                     std::exp(-t * 3.0f) * 1.5f;
        float roll = rumble.Run(white, 140) * std::exp(-t * 1.9f) * 3.5f;
        float clang = 0;
        for (const auto& p : partials)
            clang += std::sin(2 * Pi * p[0] * t) * p[1] * std::exp(-t * p[2]);
        // Crackle: sparse pops, thinning out as the debris settles.
        float pop = sparks.Unit() < 0.012f * std::exp(-t * 2.5f) ? (sparks.Unit() * 2 - 1) : 0;
        float crack = crackle.Run(pop * 6, 2500);
        return std::tanh(1.3f * (boom + roll + clang + crack));
    }));
}

std::vector<uint8_t> BonusHitWave()
{
    // A quick rising major arpeggio of bells: C6, E6, G6, C7.
    const float notes[][2] = {{1046.5f, 0}, {1318.5f, 0.055f}, {1568.0f, 0.11f}, {2093.0f, 0.165f}};
    return Wave(Render(ZqLayout::BonusHitSound.Bytes, [&](float t) {
        float sum = 0;
        for (const auto& n : notes) {
            float u = t - n[1];
            if (u < 0)
                continue;
            float f = n[0];
            float bell = std::sin(2 * Pi * f * u) +
                         0.35f * std::sin(2 * Pi * 2 * f * u) * std::exp(-u * 8) +
                         0.15f * std::sin(2 * Pi * 3.01f * f * u) * std::exp(-u * 14) +
                         0.3f * std::sin(2 * Pi * f * 1.004f * u);
            sum += bell * Rise(u, 0.002f) * std::exp(-u * 8.5f);
        }
        return sum;
    }));
}

}  // namespace Assets
