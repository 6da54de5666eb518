// The score file "ZQ2_sco.dat": eight little-endian signed 32-bit integers, 32 bytes.
#include "game/zq_main.h"
#include "platform/core/files.h"
#include "platform/vcl/dialogs.h"

using namespace Platform;

namespace {
const char ScoreFileName[] = "ZQ2_sco.dat";
constexpr int ScoreFileSize = 4 * HighScoreCount;

int DecodeEntry(const unsigned char* bytes)
{
    const std::uint32_t v =
        bytes[0] | bytes[1] << 8 | bytes[2] << 16 | std::uint32_t(bytes[3]) << 24;
    return static_cast<int>(v);
}

void EncodeEntry(int value, unsigned char* bytes)
{
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<unsigned char>(v >> (8 * i));
    }
}
}  // namespace

void TForm1::LoadScores()
{
    // Opened for update as well, so a file that could not be saved later counts as missing; so
    // does anything in its place that is not a regular file.
    const auto read = ReadRegularFile(ScoreFileName, ScoreFileSize, true);
    if (!read) {
        ShowMessage("ZQ2_sco.dat を作成します。");
        for (int i = 0; i < HighScoreCount; ++i) {
            HighScores[i] = (RankingRows - i) * 1000;
        }
        return;
    }
    // Entries a short file does not cover in full stay 0.
    for (std::size_t i = 0; i < read->size() / 4; ++i) {
        HighScores[i] = DecodeEntry(read->data() + 4 * i);
    }
}

bool TForm1::SaveScores()
{
    unsigned char bytes[ScoreFileSize];
    for (int i = 0; i < HighScoreCount; ++i) {
        EncodeEntry(HighScores[i], bytes + 4 * i);
    }
    // The table keeps what the file is (mode, owner, links) and is never left half-written.
    const bool ok = SaveWholeFile(ScoreFileName, bytes, ScoreFileSize);
    if (!ok) {
        ShowMessage("ZQ2_sco.dat へのアクセスに失敗しました。");
    }
    return ok;
}
