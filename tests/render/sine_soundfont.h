// A SoundFont 2 file made here: one preset (bank 0, program 0) whose every key plays a looped sine
// tuned so that A4 sounds at exactly 440 Hz. Small, so tests can hold it in memory, and pure, so
// a pitch can be measured without the overtones of a real instrument.
#pragma once
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace SineSoundFont {

using Bytes = std::vector<std::uint8_t>;

inline void Word(Bytes& to, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        to.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

inline void Zeros(Bytes& to, std::size_t count)
{
    to.resize(to.size() + count, 0);
}

inline void Name(Bytes& to, const std::string& name)
{
    std::string padded = name;
    padded.resize(20, '\0');
    to.insert(to.end(), padded.begin(), padded.end());
}

inline Bytes Chunk(const std::string& tag, const Bytes& body)
{
    Bytes out(tag.begin(), tag.end());
    Word(out, static_cast<std::uint32_t>(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() % 2)
        out.push_back(0);
    return out;
}

inline Bytes List(const std::string& tag, const std::vector<Bytes>& chunks)
{
    Bytes body(tag.begin(), tag.end());
    for (const Bytes& c : chunks)
        body.insert(body.end(), c.begin(), c.end());
    return Chunk("LIST", body);
}

// 100 samples a period at 44 kHz: 440 Hz at key 69; the loop holds ten whole periods.
constexpr std::uint32_t SampleRate = 44000;
constexpr std::uint32_t Period = 100;
constexpr std::uint32_t Length = 20 * Period;
constexpr std::uint32_t LoopStart = 5 * Period;
constexpr std::uint32_t LoopEnd = 15 * Period;

inline Bytes Samples()
{
    Bytes out;
    const double pi = std::acos(-1.0);
    for (std::uint32_t i = 0; i < Length; ++i)
        Word(out, static_cast<std::uint16_t>(std::lround(12000.0 * std::sin(2 * pi * i / Period))),
             2);
    out.resize(out.size() + 46 * 2, 0);  // the zeros a sample must end with
    return out;
}

// A bag or generator record list: pairs of words, then the terminal record.
inline Bytes Pairs(const std::vector<std::pair<std::uint16_t, std::uint16_t>>& pairs)
{
    Bytes out;
    for (const auto& [a, b] : pairs) {
        Word(out, a, 2);
        Word(out, b, 2);
    }
    return out;
}

inline Bytes File()
{
    Bytes phdr;
    Name(phdr, "Sine");
    Word(phdr, 0, 2);  // program
    Word(phdr, 0, 2);  // bank
    Word(phdr, 0, 2);  // first bag
    Zeros(phdr, 12);
    Name(phdr, "EOP");
    Word(phdr, 0, 4);
    Word(phdr, 1, 2);
    Zeros(phdr, 12);

    Bytes inst;
    Name(inst, "Sine");
    Word(inst, 0, 2);
    Name(inst, "EOI");
    Word(inst, 1, 2);

    Bytes shdr;
    Name(shdr, "Sine");
    for (std::uint32_t v : {0u, Length, LoopStart, LoopEnd, SampleRate})
        Word(shdr, v, 4);
    shdr.push_back(69);  // original key
    shdr.push_back(0);   // pitch correction
    Word(shdr, 0, 2);    // link
    Word(shdr, 1, 2);    // mono
    Name(shdr, "EOS");
    Zeros(shdr, 26);

    constexpr std::uint16_t Instrument = 41, SampleModes = 54, SampleId = 53;
    const Bytes info = List("INFO", {Chunk("ifil", Pairs({{2, 1}})),
                                     Chunk("isng", {'E', 'M', 'U', '8', '0', '0', '0', 0}),
                                     Chunk("INAM", {'S', 'i', 'n', 'e', 0, 0})});
    const Bytes sdta = List("sdta", {Chunk("smpl", Samples())});
    const Bytes pdta = List(
        "pdta",
        {Chunk("phdr", phdr), Chunk("pbag", Pairs({{0, 0}, {1, 0}})), Chunk("pmod", Bytes(10, 0)),
         Chunk("pgen", Pairs({{Instrument, 0}, {0, 0}})), Chunk("inst", inst),
         Chunk("ibag", Pairs({{0, 0}, {2, 0}})), Chunk("imod", Bytes(10, 0)),
         Chunk("igen", Pairs({{SampleModes, 1}, {SampleId, 0}, {0, 0}})), Chunk("shdr", shdr)});
    Bytes body{'s', 'f', 'b', 'k'};
    for (const Bytes* part : {&info, &sdta, &pdta})
        body.insert(body.end(), part->begin(), part->end());
    return Chunk("RIFF", body);
}

}  // namespace SineSoundFont
