/*
 * Turns a screenshot file into a pixel buffer. LoadScreenshot has ImageMagick's convert write the
 * file to its output as a binary PPM with 8 bits a channel and reads all of it. ParsePpm then
 * checks the header and packs each pixel's three bytes into one RGB value. Every failure raises
 * Platform::Exception through Fail.
 */
#include "tests/e2e/reader/screenshot.h"

#include <cctype>
#include <cstdio>
#include <sys/wait.h>

namespace ScreenReader {

using namespace Platform;

namespace {
[[noreturn]] void Fail(const std::string& why)
{
    throw Exception(why);
}

std::string ShellQuoted(const std::string& s)
{
    // Single quotes keep the shell from expanding the name; a quote inside becomes '\'' (close,
    // escaped quote, reopen), so "it's" becomes 'it'\''s'.
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The header's next number, skipping white space and comments.
long HeaderNumber(const std::string& data, std::size_t& at)
{
    while (at < data.size()) {
        if (data[at] == '#') {
            while (at < data.size() && data[at] != '\n')
                ++at;
        } else if (std::isspace(static_cast<unsigned char>(data[at]))) {
            ++at;
        } else {
            break;
        }
    }
    long n = 0;
    const std::size_t start = at;
    // The cap keeps n from overflowing: reading stops after the digit that reaches a million, and
    // any value that large fails the caller's range checks.
    while (at < data.size() && std::isdigit(static_cast<unsigned char>(data[at])) && n < 1000000)
        n = n * 10 + (data[at++] - '0');
    if (at == start)
        Fail("the PPM header is cut short or not numeric");
    return n;
}
}  // namespace

TPixelBuffer ParsePpm(const std::string& data)
{
    if (data.size() < 2 || data[0] != 'P' || data[1] != '6')
        Fail("not a binary PPM picture");
    std::size_t at = 2;
    const long width = HeaderNumber(data, at), height = HeaderNumber(data, at);
    const long max = HeaderNumber(data, at);
    // The bound keeps width * height * 3 well within size_t and the sizes within int.
    if (width < 1 || height < 1 || width > 32768 || height > 32768)
        Fail("the PPM picture's size is out of range");
    if (max != 255)
        Fail("the PPM picture is not 8 bits a channel");
    ++at;  // the one white-space character before the pixels
    const std::size_t bytes = std::size_t(width) * height * 3;
    // Checked before any pixel is read, so the loop below never reads past the data.
    if (data.size() < at + bytes)
        Fail("the PPM picture is shorter than its size says");
    TPixelBuffer picture;
    picture.Width = int(width);
    picture.Height = int(height);
    picture.Pixels.resize(std::size_t(width) * height);
    for (std::size_t i = 0; i < picture.Pixels.size(); ++i) {
        const auto* p = reinterpret_cast<const unsigned char*>(data.data() + at + 3 * i);
        picture.Pixels[i] = std::uint32_t(RGB(p[0], p[1], p[2]));
    }
    return picture;
}

TPixelBuffer LoadScreenshot(const std::string& file)
{
    const std::string command = "convert " + ShellQuoted(file) + " -depth 8 ppm:- 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        Fail("cannot run ImageMagick's convert");
    std::string data;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        data.append(buffer, n);
    const int status = pclose(pipe);
    // A failed convert gives a nonzero status from pclose; empty output is refused too.
    if (status != 0 || data.empty())
        Fail("ImageMagick could not read " + file);
    return ParsePpm(data);
}

}  // namespace ScreenReader
