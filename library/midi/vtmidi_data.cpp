// The event records and the song container.
#include "library/midi/vtmidi_data.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "library/debug/vtdebug.h"

using namespace Platform;

namespace VantrelMidiSystem {

using VantrelSystem::VantrelGuard;

namespace {
// Returns null for a length of zero or less; otherwise a new array of that many bytes, which the
// record frees with delete[].
unsigned char* CopyBlock(const unsigned char* data, std::int32_t length)
{
    if (length <= 0)
        return nullptr;
    auto* block = new unsigned char[length];
    std::memcpy(block, data, length);
    return block;
}
}  // namespace

TLongMessage::TLongMessage(const unsigned char* Data, std::int32_t Length)
    : TLongMessage(0, Data, Length)
{}

// Length is clamped to 0 with the block, so a negative length leaves Data null and Length 0.
TLongMessage::TLongMessage(std::uint32_t Time, const unsigned char* Data, std::int32_t Length)
    : Time(Time), Data(CopyBlock(Data, Length)), Length(Length > 0 ? Length : 0)
{}

TLongMessage::TLongMessage(const TLongMessage& other)
    : Time(other.Time), Data(CopyBlock(other.Data, other.Length)), Length(other.Length)
{}

TLongMessage::TLongMessage(TLongMessage&& other) noexcept
    : Time(other.Time), Data(other.Data), Length(other.Length)
{
    other.Data = nullptr;
    other.Length = 0;
}

TLongMessage& TLongMessage::operator=(const TLongMessage& other)
{
    // Builds a copy, then move-assigns it: the swap hands this record's old bytes to the
    // temporary, which frees them.
    if (this != &other)
        *this = TLongMessage(other);
    return *this;
}

// Swapping leaves the old bytes with other, freed when other is destroyed.
TLongMessage& TLongMessage::operator=(TLongMessage&& other) noexcept
{
    std::swap(Time, other.Time);
    std::swap(Data, other.Data);
    std::swap(Length, other.Length);
    return *this;
}

TLongMessage::~TLongMessage()
{
    delete[] Data;
}

TVantrelMidiDataInfo::TVantrelMidiDataInfo()
    : ShortMessages(&FNodes), LongMessages(&FNodes), MetaEvents(&FNodes)
{
    VantrelGuard("TVantrelMidiDataInfo::TVantrelMidiDataInfo", [] {});
}

TVantrelMidiDataInfo::~TVantrelMidiDataInfo()
{
    VantrelGuard("TVantrelMidiDataInfo::~TVantrelMidiDataInfo", [] {});
    // The lists are declared after FNodes, so they are destroyed before it; closing first turns
    // their node-by-node returns into no-ops, and the pool's destructor frees the blocks together.
    FNodes.Close();
}

TVantrelMidiDataInfo::TNodePool::~TNodePool()
{
    // Each block's first word links to the block allocated before it, so this walk frees every
    // block.
    while (FBlocks) {
        void* before = *static_cast<void**>(FBlocks);
        ::operator delete(FBlocks);
        FBlocks = before;
    }
}

void* TVantrelMidiDataInfo::TNodePool::do_allocate(std::size_t bytes, std::size_t align)
{
    // Requests that are too large or over-aligned go to the global heap; do_deallocate applies the
    // same test to return them there.
    if (align > Grain || bytes > Grain * Sizes)
        return ::operator new(bytes, std::align_val_t(align));
    // Counts whole grains, and zero bytes counts as one: 40 bytes gives (40 + 7) / 8 = 5 grains,
    // taken from FFree[4].
    const std::size_t size = bytes ? (bytes + Grain - 1) / Grain : 1;
    if (TFree* node = FFree[size - 1]) {
        FFree[size - 1] = node->Next;
        return node;
    }
    // The first Link bytes of a new block hold the chain pointer and keep nodes max-aligned; block
    // sizes run 4096, 8192 and so on, up to 256 KiB.
    if (FLeft < size * Grain) {
        // The rest of the last block is left unused; blocks grow with the song.
        constexpr std::size_t Link = alignof(std::max_align_t), Largest = 256 * 1024;
        auto* block = static_cast<unsigned char*>(::operator new(FBlockSize));
        *reinterpret_cast<void**>(block) = FBlocks;
        FBlocks = block;
        FAt = block + Link;
        FLeft = FBlockSize - Link;
        FBlockSize = std::min(FBlockSize * 2, Largest);
    }
    void* node = FAt;
    FAt += size * Grain;
    FLeft -= size * Grain;
    return node;
}

void TVantrelMidiDataInfo::TNodePool::do_deallocate(void* p, std::size_t bytes, std::size_t align)
{
    if (align > Grain || bytes > Grain * Sizes) {
        ::operator delete(p, std::align_val_t(align));
        return;
    }
    // Once closing, the blocks go together with the pool.
    if (FClosing)
        return;
    const std::size_t size = bytes ? (bytes + Grain - 1) / Grain : 1;
    // The freed node becomes the head of its size's free list, its first word reused as the link.
    FFree[size - 1] = ::new (p) TFree{FFree[size - 1]};
}

bool TVantrelMidiDataInfo::TNodePool::do_is_equal(
    const std::pmr::memory_resource& other) const noexcept
{
    // Lists with different pools compare unequal, so nodes never move between two songs' pools.
    return this == &other;
}

void TVantrelMidiDataInfo::Clear()
{
    VantrelGuard("TVantrelMidiDataInfo::Clear", [&] {
        Texts.Clear();
        Notices.Clear();
        TrackNames.Clear();
        ShortMessages.clear();
        LongMessages.clear();
        MetaEvents.clear();
        TimeSignatures.clear();
        for (TTimedTextList* list :
             {&TimedTexts, &Lyrics, &Markers, &CuePoints, &SequenceNames, &Copyrights})
            list->clear();
        ShortTracks.clear();
    });
}

}  // namespace VantrelMidiSystem
