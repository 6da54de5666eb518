// Fills a whole picture with one colour, the start of most picture tests.
#pragma once
#include "platform/vcl/graphics.h"

namespace PictureTest {

inline void Fill(Platform::TBitmap& b, Platform::TColor c)
{
    b.Canvas->Brush->Style = Platform::bsSolid;
    b.Canvas->Brush->Color = c;
    b.Canvas->FillRect(b.Canvas->ClipRect);
}

}  // namespace PictureTest
