/// @file
/// The library's shared-ownership pointer. Counts live in one process-wide table keyed by the
/// object's address, so pointers made independently from one address share a count and the
/// pointee needs no counter of its own. One thread at a time: the table has no lock.
#pragma once
#include <cstddef>
#include <cstdint>

#include "library/support/vterrors.h"

/// The library's support classes: diagnostics, counted pointer, errors.
namespace VantrelSystem {

/// The table of counts: a fixed array of chains hashed from the address.
class TReferenceCountHash {
public:
    /// Number of chains.
    static constexpr std::size_t BucketCount = 8192;

    /// One listed object.
    struct THashNode {
        const void* Key;        ///< the object's address
        std::int32_t RefCount;  ///< its holders
        THashNode* Next;        ///< next in the chain
        THashNode* Prev;        ///< previous in the chain
    };

    /// An empty table.
    TReferenceCountHash();
    /// Frees the chain heads only: objects still listed then are neither freed nor deleted.
    ~TReferenceCountHash();
    TReferenceCountHash(const TReferenceCountHash&) = delete;
    TReferenceCountHash& operator=(const TReferenceCountHash&) = delete;

    /// One more holder of p (listed at count 1 the first time); null is ignored.
    void AddRef(const void* p);

    /// One holder less; the last one unlists p and then deletes it as a T, so T's destructor
    /// may itself use counted pointers. An unlisted p raises EVtAutoPtr and changes nothing.
    template <class T>
    void Release(T* p)
    {
        if (p && Unlist(p))
            delete p;
    }

    /// Holders of p; 0 when it is not listed.
    std::int32_t RefCount(const void* p) const;
    /// The chain p is listed in.
    static std::size_t BucketOf(const void* p)
    {
        return (reinterpret_cast<std::uintptr_t>(p) >> 4) & (BucketCount - 1);
    }
    /// The first node of one chain (null when empty), for tests and diagnostics.
    const THashNode* Chain(std::size_t bucket) const { return Buckets[bucket]; }

private:
    THashNode* Find(const void* p) const;
    bool Unlist(const void* p);  ///< true when the last holder let go
    THashNode** Buckets;
};

/// The one table every counted pointer uses. It lives in static storage and is built by the
/// first of the counters below to run and torn down by the last, so it exists before any
/// static initialiser of a unit that includes this header can make a counted pointer, and
/// until every such unit's statics are gone. A function-local static would not do: a static
/// pointer that starts null and is assigned later would outlive the table.
extern TReferenceCountHash& ReferenceCountTable;

/// Builds the table on the first construction and tears it down on the last destruction.
struct TReferenceCountTableLifetime {
    /// Builds the table if it is not there yet.
    TReferenceCountTableLifetime();
    /// Tears the table down when this is the last one.
    ~TReferenceCountTableLifetime();
};
static const TReferenceCountTableLifetime ReferenceCountTableLifetime;

/// The base every counted pointer shares, so code can tell a counted pointer by its type.
class TVantrelAutoPtrBase {};

template <class T>
/// A counted pointer to a T made with new: the last pointer to let go deletes it.
/// Copies share the count; pointers made independently from the same address share it too.
class TVantrelAutoPtr : public TVantrelAutoPtrBase {
public:
    /// Counts p (null holds nothing).
    TVantrelAutoPtr(T* p = nullptr) : FPtr(p) { ReferenceCountTable.AddRef(FPtr); }
    /// One more holder of other's object.
    TVantrelAutoPtr(const TVantrelAutoPtr& other) : FPtr(other.FPtr)
    {
        ReferenceCountTable.AddRef(FPtr);
    }
    /// Takes over other's object; other is left null.
    TVantrelAutoPtr(TVantrelAutoPtr&& other) noexcept : FPtr(other.FPtr) { other.FPtr = nullptr; }
    /// One holder less: the last one deletes the object.
    ~TVantrelAutoPtr()
    {
        ReferenceCountTable.Release(FPtr);
        FPtr = nullptr;
    }

    /// The old object goes first (deleted if this held it last), then the new one is counted;
    /// should counting fail, this is left holding null rather than an uncounted pointer.
    TVantrelAutoPtr& operator=(T* p)
    {
        if (p == FPtr)
            return *this;
        T* old = FPtr;
        FPtr = nullptr;
        ReferenceCountTable.Release(old);
        ReferenceCountTable.AddRef(p);
        FPtr = p;
        return *this;
    }
    /// Counts the new object before letting go of the old, which may be what owns other.
    TVantrelAutoPtr& operator=(const TVantrelAutoPtr& other)
    {
        TVantrelAutoPtr copy(other);
        Swap(copy);
        return *this;
    }
    /// Takes over other's object, letting go of its own; other is left null.
    TVantrelAutoPtr& operator=(TVantrelAutoPtr&& other) noexcept
    {
        TVantrelAutoPtr taken(static_cast<TVantrelAutoPtr&&>(other));
        Swap(taken);
        return *this;
    }

    /// The object, or null.
    T* Get() const { return FPtr; }
    /// The object's members.
    T* operator->() const { return FPtr; }
    /// The object.
    T& operator*() const { return *FPtr; }

private:
    void Swap(TVantrelAutoPtr& other) noexcept
    {
        T* p = FPtr;
        FPtr = other.FPtr;
        other.FPtr = p;
    }
    T* FPtr;
};

}  // namespace VantrelSystem
