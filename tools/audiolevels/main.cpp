// Loudness and clipping of a stretch of captured audio: raw 44100 Hz stereo 32-bit float, as SDL's
// disk audio driver writes it.
//
//   audiolevels [--above DB] FILE FROM TO
//
// FROM and TO are seconds into the file. Prints one line:
//   rms_db=R peak_db=P windows=W clipped=C pinned=N
// R and P cover the 50 ms windows counted (W): all of them, or with --above only those louder
// than DB dBFS RMS (where a sound rises over a known background). C counts samples at or above
// full scale (|x| >= 0.999) and N runs of two or more equal samples in one channel at |x| >= 0.9,
// the marks of a hard clamp; both over the whole stretch.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int Rate = 44100;
constexpr int WindowFrames = Rate / 20;
constexpr float ClipLevel = 0.999f;
constexpr float PinLevel = 0.9f;

struct Stretch {
    double Power = 0.0;  // sum of squares over the counted windows
    long Samples = 0;
    float Peak = 0.0f;
    long Windows = 0;
    long Clipped = 0;
    long Pinned = 0;
};

double Db(double level)
{
    return level > 0.0 ? 20.0 * std::log10(level) : -200.0;
}

bool ReadStretch(const char* file, double from, double to, std::vector<float>& out)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    const auto first = static_cast<std::streamoff>(std::llround(from * Rate)) * 8;
    const auto frames = static_cast<std::size_t>(std::llround((to - from) * Rate));
    out.assign(frames * 2, 0.0f);
    in.seekg(first);
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size() * 4));
    out.resize(static_cast<std::size_t>(in.gcount()) / 4 / 2 * 2);
    return true;
}

void CountClipping(const std::vector<float>& samples, Stretch& s)
{
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const float a = std::fabs(samples[i]);
        s.Clipped += a >= ClipLevel;
        // A run counts once, at its second sample.
        const bool equalToLast = i >= 2 && samples[i] == samples[i - 2];
        const bool runGoesOn = i >= 4 && samples[i - 2] == samples[i - 4];
        s.Pinned += a >= PinLevel && equalToLast && !runGoesOn;
    }
}

void MeasureWindows(const std::vector<float>& samples, bool above, double floorDb, Stretch& s)
{
    const std::size_t window = 2 * WindowFrames;
    for (std::size_t at = 0; at + window <= samples.size(); at += window) {
        double power = 0.0;
        float peak = 0.0f;
        for (std::size_t i = at; i < at + window; ++i) {
            power += static_cast<double>(samples[i]) * samples[i];
            peak = std::max(peak, std::fabs(samples[i]));
        }
        if (above && Db(std::sqrt(power / static_cast<double>(window))) <= floorDb)
            continue;
        s.Power += power;
        s.Samples += static_cast<long>(window);
        s.Peak = std::max(s.Peak, peak);
        ++s.Windows;
    }
}

int Usage()
{
    std::fprintf(stderr, "usage: audiolevels [--above DB] FILE FROM TO\n");
    return 2;
}
}  // namespace

int main(int argc, char** argv)
{
    bool above = false;
    double floorDb = 0.0;
    int arg = 1;
    if (argc > 2 && std::strcmp(argv[1], "--above") == 0) {
        above = true;
        floorDb = std::atof(argv[2]);
        arg = 3;
    }
    if (argc - arg != 3)
        return Usage();
    const double from = std::atof(argv[arg + 1]);
    const double to = std::atof(argv[arg + 2]);
    std::vector<float> samples;
    if (from < 0.0 || to <= from || !ReadStretch(argv[arg], from, to, samples)) {
        std::fprintf(stderr, "audiolevels: cannot read %s from %s s to %s s\n", argv[arg],
                     argv[arg + 1], argv[arg + 2]);
        return 1;
    }
    Stretch s;
    CountClipping(samples, s);
    MeasureWindows(samples, above, floorDb, s);
    const double rms = s.Samples ? std::sqrt(s.Power / static_cast<double>(s.Samples)) : 0.0;
    std::printf("rms_db=%.2f peak_db=%.2f windows=%ld clipped=%ld pinned=%ld\n", Db(rms),
                Db(s.Peak), s.Windows, s.Clipped, s.Pinned);
    return 0;
}
