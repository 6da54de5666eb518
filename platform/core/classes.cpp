/*
 * Implements the component model declared beside it: components deleted by their owner, property
 * text written by TWriter and read back line by line, a process-wide palette of component classes
 * grouped by page, and two byte streams. A TFileStream opens only a regular file, after turning
 * backslashes into slashes. A TResourceStream copies the bytes registered under a type and name
 * when it is made, under the table's mutex, so registering or unregistering later does not change
 * a stream already open.
 */
#include "platform/core/classes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

TComponent::TComponent(TComponent* owner) : FOwner(owner)
{
    if (FOwner)
        FOwner->FComponents.push_back(this);
}

TComponent::~TComponent()
{
    // Children go from last to first. Each is popped and has its owner cleared before it is
    // deleted, so its own destructor skips the erase at the end and never touches this vector
    // while it is being emptied.
    while (!FComponents.empty()) {
        TComponent* last = FComponents.back();
        FComponents.pop_back();
        last->FOwner = nullptr;
        delete last;
    }
    // A component freed before its owner takes itself out of the owner's list, so the owner never
    // deletes it a second time.
    if (FOwner)
        std::erase(FOwner->FComponents, this);
}

int TStringList::Add(const AnsiString& s)
{
    FItems.push_back(s);
    return static_cast<int>(FItems.size()) - 1;
}

void TWriter::WriteBoolean(const AnsiString& name, bool value)
{
    FProperties.emplace_back(name, value ? "True" : "False");
}

void TWriter::WriteString(const AnsiString& name, const AnsiString& value)
{
    FProperties.emplace_back(name, value);
}

AnsiString TWriter::Text() const
{
    AnsiString text;
    for (const auto& [name, value] : FProperties)
        text += name + " = " + value + "\n";
    return text;
}

void ReadComponentProperties(TComponent& component, const AnsiString& text)
{
    std::size_t start = 0;
    while (start < text.size()) {
        // A last line with no newline runs to the text's end; start then passes the end and the
        // loop stops.
        std::size_t end = text.find('\n', start);
        if (end == AnsiString::npos)
            end = text.size();
        AnsiString line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty())
            continue;
        // The split is at the first " = ", so "Caption = a = b" sets Caption to "a = b". A line
        // with no separator, or one the component rejects, stops reading, and the lines before it
        // stay applied.
        std::size_t eq = line.find(" = ");
        if (eq == AnsiString::npos ||
            !component.ReadProperty(line.substr(0, eq), line.substr(eq + 3)))
            throw Exception("Invalid property line: " + line);
    }
}

namespace {
std::vector<std::pair<AnsiString, TComponentClassInfo>>& Palette()
{
    static std::vector<std::pair<AnsiString, TComponentClassInfo>> palette;
    return palette;
}
}  // namespace

void RegisterComponents(const AnsiString& page, std::vector<TComponentClassInfo> classes)
{
    auto& palette = Palette();
    for (auto& info : classes) {
        // A class name already on any page is removed first, so registering it again moves it to
        // this page and the end of the list rather than listing it twice.
        std::erase_if(palette,
                      [&](const auto& entry) { return entry.second.ClassName == info.ClassName; });
        palette.emplace_back(page, std::move(info));
    }
}

std::vector<TComponentClassInfo> PaletteComponents(const AnsiString& page)
{
    std::vector<TComponentClassInfo> found;
    for (const auto& [onPage, info] : Palette())
        if (onPage == page)
            found.push_back(info);
    return found;
}

AnsiString NativeFileName(const AnsiString& fileName)
{
    AnsiString native = fileName;
    std::replace(native.begin(), native.end(), '\\', '/');
    return native;
}

namespace {
// Only a regular file opens: a folder or a FIFO in a file's place counts as missing, and never
// blocks the open.
std::FILE* OpenRegularFile(const AnsiString& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    const bool opened = fd >= 0 && fstat(fd, &st) == 0;
    if (!opened || !S_ISREG(st.st_mode)) {
        // errno tells the caller why: a folder or a device is no file to read.
        const int error = !opened ? errno : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        if (fd >= 0)
            close(fd);
        // Set after close, because close may itself change errno.
        errno = error;
        return nullptr;
    }
    // The open used O_NONBLOCK; now that the file is known to be regular, the descriptor goes back
    // to blocking mode.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* file = fdopen(fd, "rb");
    // fdopen owns the descriptor only when it succeeds; on failure it is closed here.
    if (!file)
        close(fd);
    return file;
}
}  // namespace

TFileStream::TFileStream(const AnsiString& fileName)
    : FFile(OpenRegularFile(Platform::NativeFileName(fileName)))
{
    if (!FFile)
        throw EFOpenError("Cannot open file " + fileName);
}

TFileStream::~TFileStream()
{
    std::fclose(FFile);
}

std::size_t TFileStream::Read(void* buffer, std::size_t count)
{
    return std::fread(buffer, 1, count, FFile);
}

std::uint64_t TFileStream::Size()
{
    // Seeks to the end and back, so the next Read starts where it would have; a failed ftell gives
    // 0.
    long here = std::ftell(FFile);
    std::fseek(FFile, 0, SEEK_END);
    long size = std::ftell(FFile);
    std::fseek(FFile, here, SEEK_SET);
    return size < 0 ? 0 : static_cast<std::uint64_t>(size);
}

std::uint64_t TFileStream::Position()
{
    long here = std::ftell(FFile);
    return here < 0 ? 0 : static_cast<std::uint64_t>(here);
}

namespace {
struct TResourceTable {
    std::mutex Mutex;
    std::map<std::pair<AnsiString, AnsiString>, std::vector<std::uint8_t>> Items;
};
TResourceTable& Resources()
{
    static TResourceTable table;
    return table;
}
}  // namespace

TResourceStream::TResourceStream(const AnsiString& type, const AnsiString& name)
{
    TResourceTable& table = Resources();
    std::lock_guard<std::mutex> lock(table.Mutex);
    auto found = table.Items.find({type, name});
    if (found == table.Items.end())
        throw EResNotFound("Resource " + name + " not found");
    FBytes = found->second;
}

std::size_t TResourceStream::Read(void* buffer, std::size_t count)
{
    // FPosition never passes the size, so this subtraction cannot wrap; at the end n is 0 and
    // nothing is copied.
    std::size_t n = std::min(count, FBytes.size() - FPosition);
    if (n)
        std::memcpy(buffer, FBytes.data() + FPosition, n);
    FPosition += n;
    return n;
}

void RegisterResource(const AnsiString& type, const AnsiString& name,
                      std::vector<std::uint8_t> bytes)
{
    TResourceTable& table = Resources();
    std::lock_guard<std::mutex> lock(table.Mutex);
    table.Items[{type, name}] = std::move(bytes);
}

void UnregisterResource(const AnsiString& type, const AnsiString& name)
{
    TResourceTable& table = Resources();
    std::lock_guard<std::mutex> lock(table.Mutex);
    table.Items.erase({type, name});
}

}  // namespace Platform
