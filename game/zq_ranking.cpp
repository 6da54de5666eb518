// The high-score table: insertion of a finished game's score and the ranking screen.
#include "game/zq_main.h"

using namespace Platform;
using namespace ZqLayout;

namespace {
constexpr int NoMark = 10;
const char* const RowLabels[RankingRows] = {"1ST", "2ND", "3RD", "4TH", "5TH", "6TH", "7TH"};

// Numbers of 4 to 6 digits end at x = 286; shorter ones start at 210.
int RowNumberX(int length)
{
    if (length == 5)
        return 222;
    if (length == 4)
        return 234;
    return 210;
}

void DrawRow(TForm1& form, int row, int style)
{
    const int y = 75 + 26 * row;
    const int length = form.NumberToText(form.HighScores[row]);
    form.DrawGlyphText(RowNumberX(length), y, style, length, form.NumberText);
    form.DrawGlyphText(120, y, style, 3, RowLabels[row]);
}

// The score goes in front of the first row it beats; a tie goes below the equal row.
void InsertScore(TForm1& form)
{
    form.RankDone = 1;
    form.RankMark = NoMark;
    for (int i = 0; i < RankingRows; i++) {
        if (form.Score <= form.HighScores[i] || form.RankMark != NoMark)
            continue;
        for (int j = RankingRows - 2; j >= i; j--)
            form.HighScores[j + 1] = form.HighScores[j];
        form.HighScores[i] = form.Score;
        form.RankMark = i;
        form.RankBlink = 0;
    }
}
}  // namespace

void TForm1::RunRanking()
{
    if (RankDone == 0)
        InsertScore(*this);
    ISC->Draw(I1->Canvas, 163, 40, LabelRanking);
    for (int i = 0; i < RankingRows; i++)
        DrawRow(*this, i, gsNormal);
    if (RankMark < NoMark) {
        DrawRow(*this, RankMark, RankBlink == 1 ? gsHighlight : gsNormal);
        RankBlink = RankBlink == 0 ? 1 : 0;
    }
}
