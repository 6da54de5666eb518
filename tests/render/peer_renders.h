// Renders of a song by the peers' own players (FluidSynth, TiMidity), run as programs, and the
// verdict of our tools/render_compare on two renders. A missing peer fails the test:
// scripts/deps.sh installs the peers and python3-numpy.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "platform/audio/synth_device.h"

namespace PeerRender {

// The soundfont our renders load: the first of the defaults that can be read.
inline std::string SoundFont()
{
    for (const std::string& path : Platform::DefaultSoundFonts())
        if (access(path.c_str(), R_OK) == 0)
            return path;
    return {};
}

inline std::string Quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs a shell command with its output discarded; true when it exits with status 0.
inline bool Run(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

inline bool Have(const std::string& program)
{
    return Run("command -v " + Quoted(program));
}

// Debian's python3, the one python3-numpy serves, not another earlier on the PATH.
constexpr const char* Python = "/usr/bin/python3";

// How alike two renders are; B's figures against A's (see render_compare.py).
struct Likeness {
    double Drift = 0;  // ms a minute B falls behind A
    double Lag0 = 0;   // B's lag over the first 10 s, ms
    double EnvMed = 0;
    double SpecP50 = 0;
    double SpecP10 = 0;
    double LenA = 0;  // s, trailing silence trimmed
    double LenB = 0;
};

// False, with the test failed and the reason said, when the tool refuses or says nothing.
inline bool Compare(const std::string& a, const std::string& b, Likeness& out)
{
    const std::string command =
        std::string(Python) + " " + Quoted(ZQ_RENDER_COMPARE) + " " + Quoted(a) + " " + Quoted(b);
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    std::string said;
    char buffer[256];
    while (pipe && fgets(buffer, sizeof buffer, pipe))
        said += buffer;
    const int status = pipe ? pclose(pipe) : -1;
    std::istringstream line(said);
    if (status != 0 || !(line >> out.Drift >> out.Lag0 >> out.EnvMed >> out.SpecP50 >>
                         out.SpecP10 >> out.LenA >> out.LenB)) {
        ADD_FAILURE() << command << " said: " << said << "(python3-numpy is in scripts/deps.sh)";
        return false;
    }
    return true;
}

// A fresh temporary folder, removed with the object.
class TempDir {
public:
    TempDir()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "zq-peer-render-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            FPath = pattern;
        else
            ADD_FAILURE() << "cannot make a folder like " << pattern;
    }
    ~TempDir()
    {
        if (!FPath.empty())
            std::filesystem::remove_all(FPath);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string operator/(const std::string& name) const { return FPath + "/" + name; }

private:
    std::string FPath;
};

}  // namespace PeerRender
