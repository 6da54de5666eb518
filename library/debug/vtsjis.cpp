#include "library/debug/vtsjis.h"

#include <iconv.h>

#include <cerrno>
#include <cstddef>
#include <ostream>

namespace VantrelSystem {
namespace {

// Opened per conversion: a cached one would already be gone when the switchboard writes its
// results at program end, after thread-local objects have been destroyed.
struct TConverter {
    TConverter(const char* to, const char* from) : Handle(iconv_open(to, from)) {}
    iconv_t Handle;
    ~TConverter()
    {
        if (Handle != iconv_t(-1))
            iconv_close(Handle);
    }
};

// Bytes of the UTF-8 sequence a lead byte starts; 1 for a byte that cannot start one.
std::size_t SequenceLength(unsigned char lead)
{
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    if (lead >= 0xE0)
        return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2)
        return 2;
    return 1;
}

// The bad character at in: its lead byte and the continuation bytes that follow, no further.
std::size_t BadCharacterLength(const char* in, std::size_t left)
{
    std::size_t want = SequenceLength(static_cast<unsigned char>(in[0]));
    std::size_t n = 1;
    while (n < want && n < left && (static_cast<unsigned char>(in[n]) & 0xC0) == 0x80)
        ++n;
    return n;
}

// Converts the text; at a character iconv cannot take, onBad(in, inLeft, out) skips it and
// says whether to go on. False when it did not.
template <typename OnBad>
bool Convert(const char* to, const char* from, const std::string& text, std::string& out,
             OnBad onBad)
{
    TConverter converter(to, from);
    if (converter.Handle == iconv_t(-1))
        return false;
    out.reserve(text.size());
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char buffer[256];
    while (inLeft > 0) {
        char* dst = buffer;
        std::size_t dstLeft = sizeof buffer;
        std::size_t rc = iconv(converter.Handle, &in, &inLeft, &dst, &dstLeft);
        out.append(buffer, dst - buffer);
        if (rc != std::size_t(-1) || errno == E2BIG)
            continue;
        if (!onBad(in, inLeft, out))
            return false;
        iconv(converter.Handle, nullptr, nullptr, nullptr, nullptr);
    }
    return true;
}

}  // namespace

std::string ToShiftJIS(const std::string& utf8)
{
    std::string out;
    // EILSEQ or EINVAL: replace one character and go on after it.
    auto replace = [](char*& in, std::size_t& inLeft, std::string& text) {
        const std::size_t skip = BadCharacterLength(in, inLeft);
        text += '?';
        in += skip;
        inLeft -= skip;
        return true;
    };
    return Convert("CP932", "UTF-8", utf8, out, replace) ? out : utf8;
}

std::optional<std::string> DecodeShiftJIS(const std::string& sjis)
{
    std::string out;
    auto refuse = [](char*&, std::size_t&, std::string&) { return false; };
    if (!Convert("UTF-8", "CP932", sjis, out, refuse))
        return std::nullopt;
    return out;
}

void WriteShiftJISLine(std::ostream& os, const std::string& utf8)
{
    os << ToShiftJIS(utf8) << std::endl;
}

}  // namespace VantrelSystem
