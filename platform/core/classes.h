/// @file
/// The least of the component model the game and the library use: objects, owned components,
/// notify events and string lists.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/sysutils.h"

namespace Platform {

/// The root of the component model's classes; an event's sender is one.
class TObject {
public:
    /// Deleted through the base.
    virtual ~TObject() = default;
};

/// An event with no arguments beside its sender (OnMidiStart, OnMidiEnd); empty: none.
using TNotifyEvent = std::function<void(TObject* sender)>;

/// Published properties are streamed as "Name = Value" pairs; a component writes only the values
/// that differ from their defaults, so a form's stored text stays short.
class TWriter {
public:
    /// Adds a property written as true or false.
    void WriteBoolean(const AnsiString& name, bool value);
    /// Adds a property written as it is.
    void WriteString(const AnsiString& name, const AnsiString& value);
    /// The properties written so far, in order.
    const std::vector<std::pair<AnsiString, AnsiString>>& Properties() const { return FProperties; }
    AnsiString Text() const;  ///< one "Name = Value" line per property
private:
    std::vector<std::pair<AnsiString, AnsiString>> FProperties;
};

/// A component is destroyed by its owner, in reverse order of insertion, unless freed first.
class TComponent : public TObject {
public:
    /// Joins owner's components when owner is not null.
    explicit TComponent(TComponent* owner);
    /// Destroys the components it owns, then leaves its owner.
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    /// The component that destroys this one; null for none.
    TComponent* Owner() const { return FOwner; }
    /// How many components this one owns.
    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    /// One owned component, 0 to ComponentCount() - 1, in order of insertion.
    TComponent* Components(int index) const { return FComponents[index]; }
    /// The name a form gives it; empty by default.
    AnsiString Name;

    /// Streams the published properties that differ from their defaults; none by default.
    virtual void WriteProperties(TWriter&) const {}
    /// Sets one streamed property; false if the component has no such property or the value is bad.
    virtual bool ReadProperty(const AnsiString&, const AnsiString&) { return false; }

private:
    TComponent* FOwner;
    std::vector<TComponent*> FComponents;
};

/// Reads "Name = Value" lines (as TWriter::Text writes them) into the component; raises
/// Exception naming the first line it cannot apply.
void ReadComponentProperties(TComponent& component, const AnsiString& text);

/// The design-time palette: which component classes a page offers and the unit that declares them.
struct TComponentClassInfo {
    /// The class, as "TVantrelMidi".
    AnsiString ClassName;
    /// The unit that declares it.
    AnsiString UnitName;
    /// Makes one, owned by owner.
    std::function<TComponent*(TComponent* owner)> Create;
};
/// Adds classes to the palette page.
void RegisterComponents(const AnsiString& page, std::vector<TComponentClassInfo> classes);

/// The classes registered on the page, in order.
std::vector<TComponentClassInfo> PaletteComponents(const AnsiString& page);

/// A list of strings in the order added.
class TStringList : public TObject {
public:
    /// Appends s; returns its index.
    int Add(const AnsiString& s);
    /// Empties the list.
    void Clear() { FItems.clear(); }
    /// How many strings it holds.
    int Count() const { return static_cast<int>(FItems.size()); }
    /// One string; an index out of range raises std::out_of_range.
    const AnsiString& operator[](int index) const { return FItems.at(index); }
    /// The first string, for range for.
    auto begin() const { return FItems.begin(); }
    /// Past the last string.
    auto end() const { return FItems.end(); }

private:
    std::vector<AnsiString> FItems;
};

/// Byte streams for reading: a file, or a resource the program registered under a type and name.
class TStream : public TObject {
public:
    virtual std::size_t Read(void* buffer, std::size_t count) = 0;  ///< the bytes actually read
    /// The stream's length in bytes.
    virtual std::uint64_t Size() = 0;
    /// Bytes read so far: where the next Read starts.
    virtual std::uint64_t Position() = 0;
};

/// A file that cannot be opened for reading.
class EFOpenError : public Exception {
public:
    using Exception::Exception;
};
/// No resource registered under the type and name.
class EResNotFound : public Exception {
public:
    using Exception::Exception;
};

/// Opens a file for reading. "\" in the name separates folders as "/" does.
class TFileStream : public TStream {
public:
    explicit TFileStream(const AnsiString& fileName);  ///< raises EFOpenError
    /// Closes the file.
    ~TFileStream() override;
    std::size_t Read(void* buffer, std::size_t count) override;
    std::uint64_t Size() override;
    std::uint64_t Position() override;

private:
    std::FILE* FFile;
};

/// Reads a resource registered with Platform::RegisterResource, the stand-in for the bytes a
/// program carries inside its own module.
class TResourceStream : public TStream {
public:
    TResourceStream(const AnsiString& type, const AnsiString& name);  ///< raises EResNotFound
    std::size_t Read(void* buffer, std::size_t count) override;
    std::uint64_t Size() override { return FBytes.size(); }
    std::uint64_t Position() override { return FPosition; }

private:
    std::vector<std::uint8_t> FBytes;
    std::size_t FPosition = 0;
};

/// Registers bytes under a type and name (as "MIDI", "BGM"), replacing any there.
void RegisterResource(const AnsiString& type, const AnsiString& name,
                      std::vector<std::uint8_t> bytes);
/// Drops the resource; an unknown one is ignored.
void UnregisterResource(const AnsiString& type, const AnsiString& name);
AnsiString NativeFileName(const AnsiString& fileName);  ///< "\" becomes "/"

}  // namespace Platform
