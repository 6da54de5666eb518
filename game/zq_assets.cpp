// Pictures and sounds from files: the window's stored image lists, the sprite lists and the
// sound-effect buffers.
#include <cstdio>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "game/zq_main.h"
#include "platform/audio/sound.h"
#include "platform/core/files.h"
#include "platform/vcl/dialogs.h"

using namespace Platform;
using namespace ZqLayout;

namespace {
struct TStoredList {
    TImageList* TForm1::*List;
    const StripList& Strip;
};

// The lists stored with the window, shipped as horizontal strips, images in index order.
const TStoredList StoredLists[] = {
    {&TForm1::Font0, GlyphStrip}, {&TForm1::ISC, LabelStrip}, {&TForm1::Spa8, SparkStrip},
    {&TForm1::Font2, DigitStrip}, {&TForm1::ILT, LogoStrip},
};
}  // namespace

void TForm1::ReportPictureFault(const AnsiString& FileName)
{
    // One box is enough: a missing folder would otherwise raise one per file.
    if (AssetFault == 0) {
        ShowMessage(FileName + " を読み込めませんでした。");
    }
    AssetFault = 1;
}

void TForm1::LoadStoredLists()
{
    for (const TStoredList& stored : StoredLists) {
        const AnsiString fileName = AnsiString("bmp\\") + stored.Strip.Name + ".bmp";
        try {
            (this->*stored.List)->FileLoad(rtBitmap, fileName, clBlack);
        } catch (const Exception&) {
            ReportPictureFault(fileName);
        }
    }
}

void TForm1::LoadSpriteList(TImageList* List, const SpriteList& Sprites)
{
    const int size = Sprites.Size;
    for (int n = 0; n < Sprites.Count; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "bmp\\%d_%02d.bmp", size, n);
        Scratch->SetSize(size, size);
        try {
            Scratch->LoadFromFile(name);
        } catch (const Exception&) {
            ReportPictureFault(name);
            Scratch->Canvas->Brush->Color = clBlack;
            Scratch->Canvas->Brush->Style = bsSolid;
            Scratch->Canvas->FillRect(Scratch->Canvas->ClipRect);
        }
        // Exactly one image per file, whatever the file's size, so file nn stays image nn.
        Scratch->SetSize(size, size);
        List->AddMasked(Scratch, clBlack);
    }
}

void TForm1::LoadSpriteLists()
{
    LoadSpriteList(IL96, Sprites96);
    LoadSpriteList(IL80, Sprites80);
    LoadSpriteList(IL24, Sprites24);
}

bool TForm1::LoadWave(const char* FileName, unsigned char* Buffer, int Size)
{
    // A folder or another non-regular file in the wave's place counts as missing.
    const auto bytes = ReadRegularFile(NativeFileName(FileName), Size, false);
    if (!bytes) {
        ShowMessage("waveファイルがありません（または損傷しています）");
        Close();
        return false;
    }
    // A short file leaves zeros after its end; a long one is cut at Size.
    std::memset(Buffer, 0, Size + 1);
    Platform::SetSoundBufferSize(Buffer, Size + 1);  // a cut-off file's wave is read to here only
    std::memcpy(Buffer, bytes->data(), bytes->size());
    return true;
}

unsigned char* TForm1::SoundBuffer(int Request)
{
    unsigned char* const buffers[] = {WaveBuffer1, WaveBuffer2, WaveBuffer3, WaveBuffer4};
    static_assert(std::extent_v<decltype(buffers)> == std::size(Sounds));
    if (Request < 1 || Request > static_cast<int>(std::size(Sounds)))
        return nullptr;
    return buffers[Request - 1];
}

void TForm1::LoadSoundEffects()
{
    int request = 1;
    for (const Sound& sound : Sounds) {
        const AnsiString fileName = AnsiString("wav\\") + sound.File;
        LoadWave(fileName.c_str(), SoundBuffer(request++), sound.Bytes);
    }
}
