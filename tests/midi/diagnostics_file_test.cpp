// The diagnostics file written while the MIDI component works: its trace lines, a loader error
// traced by both guarded operations it leaves, and the profile rows of the operations.
#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "library/midi/vtmidi.h"
#include "library/support/vterrors.h"
#include "platform/audio/midiout.h"
#include "tests/debug/debug_fixtures.h"
#include "tests/midi/smf_builder.h"

using namespace Platform;

using namespace VantrelMidiSystem;
using namespace SmfBuilder;
using VantrelDebugSystem::TVantrelDebug;
using VantrelSystem::EVtMidi;

namespace {

// Routes MIDI output to a capture device and switches the play thread to manual cycles. TearDown
// undoes both, turns debugging off and deletes the diagnostics file.
class DiagnosticsFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        Platform::SetMidiOutDevice(&Device);
        TVantrelMidiPlayThread::SetManualCycles(true);
    }
    void TearDown() override
    {
        TVantrelDebug::SetDebug(nullptr, false, false);
        TVantrelMidiPlayThread::SetManualCycles(false);
        Platform::SetMidiOutDevice(nullptr);
        std::remove(Path.c_str());
    }
    const std::string Path = ::testing::TempDir() + "midi-diagnostics.txt";
    Platform::CaptureMidiDevice Device;
};

TEST_F(DiagnosticsFile, HoldsTheOperationsTracesErrorsAndProfileRows)
{
    TempFile song(
        File(0, 480, {Track().Event(0, {0x90, 60, 100}).Event(480, {0x80, 60, 0}).End()}));
    const std::string missing = song.Dir() + "/missing.mid";
    // The same counter pair drives ScriptedCycles below, so the report written into the file
    // matches this expected text.
    const std::string report = DebugTest::Report(1000, 1000 + 598'469'120);
    {
        DebugTest::ScriptedCycles cycles{1000, 1000 + 598'469'120};
        {
            // Exists only while SetDebug runs, so only the enabling of debugging sees this clock.
            DebugTest::LeapingClock clock;
            TVantrelDebug::SetDebug(Path.c_str(), true, true);
        }
        // Construction, every operation and destruction happen inside this scope, so all of them
        // are traced and profiled before debugging is switched off.
        TVantrelMidi midi(nullptr);
        midi.Init();
        midi.CreateData("01", song.Path());
        // The load error is traced twice, once by each guarded operation it passes through,
        // CreateData and LoadFile; hence loadFailed appears twice below.
        EXPECT_THROW(midi.CreateData("02", missing), EVtMidi);
        EXPECT_THROW(midi.GetSMFData("02"), EVtMidi);
        midi.DeleteData("01");
    }
    TVantrelDebug::SetDebug(nullptr, false, false);

    const std::string loadFailed =
        "TVantrelMidi エラー\n\nMIDIの読み込みに失敗しました。\nファイル名：" + missing + "\n";
    const std::string traces = "TVantrelMidi::初期化開始\n"
                               "TVantrelMidi::データ作成  FileName:" +
                               song.Path() + "  DataName:01\n" + loadFailed + loadFailed +
                               "TVantrelMidi エラー\n\nデータが存在しません。\nデータ名：02\n"
                               "TVantrelMidi::データ削除DataName:01\n"
                               "TVantrelMidi::クリーンアップ\n";
    // Banner, report, trace header, traces in Shift JIS and the results heading must match the
    // file's start byte for byte.
    const std::string head = DebugTest::Banner + report + "\n\n\n" + DebugTest::TraceHeader +
                             VantrelSystem::ToShiftJIS(traces) + "\n\n\n" + DebugTest::ResultsHead;
    const std::string file = DebugTest::ReadFile(Path);
    ASSERT_EQ(file.substr(0, head.size()), head);

    // Rows: their order follows the names' addresses, their figures the scripted counter.
    const std::regex row(R"( {0,9}(\d+) {0,19}(\d+) {0,14}(\d+) (.+))");
    std::map<std::string, int> calls;
    for (const auto& line : DebugTest::Lines(file.substr(head.size()))) {
        std::smatch m;
        // Every line after the header must be a profile row: three right-aligned numbers, then the
        // name.
        ASSERT_TRUE(std::regex_match(line, m, row)) << line;
        // Each name starts at column 46.
        ASSERT_EQ(line.find(m[4].str()), 46u) << line;
        // The third figure is the second divided by the first, using integer division.
        EXPECT_EQ(std::stoull(m[2]) / std::stoull(m[1]), std::stoull(m[3])) << line;
        EXPECT_EQ(calls.count(m[4]), 0u) << "one row per name: " << line;
        calls[m[4]] = std::stoi(m[1]);
    }
    // CreateData and LoadFile count the failed load as well. CleanUp is never called directly, so
    // its single count comes from the destructor.
    const std::map<std::string, int> expected = {
        {"TVantrelMidi::TVantrelMidi", 1}, {"TVantrelMidi::~TVantrelMidi", 1},
        {"TVantrelMidi::Init", 1},         {"TVantrelMidi::CreateData", 2},
        {"TVantrelMidi::GetSMFData", 1},   {"TVantrelMidi::DeleteData", 1},
        {"TVantrelMidi::CleanUp", 1},      {"TVantrelMidiData::LoadFile", 2},
    };
    for (const auto& [name, count] : expected)
        EXPECT_EQ(calls[name], count) << name;
}

}  // namespace
