// RIFF MIDI (.rmi): a Standard MIDI File wrapped in a RIFF "RMID" form, in its "data" chunk.
#include <cstring>

#include "library/midi/vtmidi_convert.h"

namespace VantrelMidiSystem::Convert {

SmfImage RiffToSmf(const unsigned char* Bytes, std::size_t Size, const AnsiString& FileName)
{
    TByteReader file(Bytes, Size, BadRiff, FileName);
    file.Take(4, "no RIFF header");
    const std::uint32_t formSize = file.Little(4, "no RIFF header");
    if (formSize < 4 || formSize > Size - 8)
        file.Fail("the RIFF form's size does not match the file");
    TByteReader form = file.Sub(formSize, "the RIFF form runs past the end of the file");
    form.Take(4, "no RMID form type");
    while (!form.AtEnd()) {
        const unsigned char* id = form.Take(4, "a chunk header cut short");
        const std::uint32_t size = form.Little(4, "a chunk header cut short");
        const unsigned char* body = form.Take(size, "a chunk runs past the end of the form");
        if (std::memcmp(id, "data", 4) == 0)
            return SmfImage(body, body + size);
        // chunks are padded to an even length
        if (size % 2 && !form.AtEnd())
            form.Byte("");
    }
    file.Fail("no data chunk holding the song");
}

}  // namespace VantrelMidiSystem::Convert
