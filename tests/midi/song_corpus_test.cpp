// Real songs from a Debian package of free MIDI music (planetblupi-music-midi, which
// scripts/deps.sh installs): each played looped for several turns and then faded out.
#include <algorithm>
#include <filesystem>

#include "tests/midi/note_ledger.h"
#include "tests/midi/sequencer_fixture.h"

using namespace Platform;

namespace PlaybackTest {
namespace {

const char* const CorpusDir = "/usr/share/planetblupi/music";

std::vector<std::string> CorpusSongs()
{
    std::vector<std::string> songs;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(CorpusDir, error))
        if (entry.path().extension() == ".mid")
            songs.push_back(entry.path().string());
    std::sort(songs.begin(), songs.end());
    return songs;
}

class SongCorpus : public Playback {
protected:
    // One cycle of 10 ms into the ledger; the capture is emptied as it goes.
    void Step(NoteLedger& ledger)
    {
        const DWORD before = Midi->GetDeltaTime();
        Cycle(10);
        ledger.Cycle(Device->Entries(), Midi->GetDeltaTime() < before);
        Device->Clear();
    }
};

TEST_F(SongCorpus, SongsLoopAndFadeWithoutHangingNotes)
{
    const std::vector<std::string> songs = CorpusSongs();
    ASSERT_FALSE(songs.empty()) << "no songs in " << CorpusDir
                                << ": scripts/deps.sh installs planetblupi-music-midi";
    for (const std::string& song : songs) {
        Midi->DeleteAllData();
        Midi->CreateData("01", song);
        Start(true);
        NoteLedger ledger;
        // Three turns; the longest song of the package lasts about half an hour.
        for (int i = 0; i < 600000 && ledger.Turns() < 3; ++i)
            Step(ledger);
        EXPECT_EQ(ledger.Turns(), 3) << song;
        Midi->SetFadeOut(2000);
        for (int i = 0; i < 300 && Midi->Playing(); ++i)
            Step(ledger);
        EXPECT_FALSE(Midi->Playing()) << song;
        EXPECT_EQ(ledger.CarriedOver(), 0) << song << ": a loop jump left notes sounding";
        EXPECT_EQ(ledger.StruckOverEarlierTurn(), 0)
            << song << ": a note struck again while it sounded from the turn before";
        EXPECT_EQ(ledger.Sounding(), 0) << song << ": notes sound after the fade";
        Ends = 0;
        EXPECT_EQ(DispatchEnds(), 1) << song;
    }
}

}  // namespace
}  // namespace PlaybackTest
