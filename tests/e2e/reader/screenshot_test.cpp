// Screenshots read as pictures: the PPM parser on good and broken data, and the ImageMagick path.
#include "tests/e2e/reader/screenshot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Platform;
using namespace ScreenReader;

namespace {

// Two by two: red, green / blue, a grey, after a header with comments where the format allows them.
const std::string GoodPpm = std::string("P6\n# made by a test\n2 # wide\n2\n255\n") +
                            std::string("\xff\x00\x00\x00\xff\x00\x00\x00\xff\x10\x20\x30", 12);

void ExpectFourPixels(const TPixelBuffer& p)
{
    ASSERT_EQ(p.Width, 2);
    ASSERT_EQ(p.Height, 2);
    EXPECT_EQ(p.Pixels, (std::vector<std::uint32_t>{
                            std::uint32_t(RGB(255, 0, 0)), std::uint32_t(RGB(0, 255, 0)),
                            std::uint32_t(RGB(0, 0, 255)), std::uint32_t(RGB(0x10, 0x20, 0x30))}));
}

TEST(ScreenshotPpm, ReadsPixelsInOrder)
{
    ExpectFourPixels(ParsePpm(GoodPpm));
    // Bytes past the pixels (a second picture, padding) are not part of this one.
    ExpectFourPixels(ParsePpm(GoodPpm + "P6 trailing"));
}

struct BrokenCase {
    const char* Name;
    std::string Data;
    const char* Says;
};
// Cases show by name in test listings, not as bytes.
void PrintTo(const BrokenCase& c, std::ostream* os)
{
    *os << c.Name;
}

const BrokenCase BrokenCases[] = {
    {"Empty", "", "not a binary PPM"},
    {"AsciiPpm", "P3\n1 1\n255\n0 0 0\n", "not a binary PPM"},
    {"Png", "\x89PNG\r\n\x1a\n", "not a binary PPM"},
    {"HeaderCut", "P6\n2 2\n", "cut short"},
    {"HeaderOnlyComment", "P6\n# nothing else", "cut short"},
    {"NegativeWidth", "P6\n-2 2\n255\n", "not numeric"},
    {"ZeroHeight", "P6\n2 0\n255\n", "size is out of range"},
    {"AbsurdWidth", "P6\n99999999999 1\n255\n", "size is out of range"},
    {"AbsurdHeight", "P6\n1 40000\n255\n", "size is out of range"},
    {"SixteenBits", "P6\n1 1\n65535\n", "not 8 bits"},
    {"ShortPixels", GoodPpm.substr(0, GoodPpm.size() - 1), "shorter than its size"},
    {"NoPixels", "P6\n2 2\n255\n", "shorter than its size"},
    // Large enough to allocate gigabytes if the size were trusted before the data.
    {"HugeButShort", "P6\n32768 32768\n255\nxyz", "shorter than its size"},
};

class ScreenshotBroken : public testing::TestWithParam<BrokenCase> {};

TEST_P(ScreenshotBroken, IsAClearError)
{
    const BrokenCase& c = GetParam();
    try {
        ParsePpm(c.Data);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_NE(e.Message.find(c.Says), std::string::npos) << e.Message;
    }
}

INSTANTIATE_TEST_SUITE_P(Reader, ScreenshotBroken, testing::ValuesIn(BrokenCases),
                         [](const auto& info) { return std::string(info.param.Name); });

class ScreenshotFile : public testing::Test {
protected:
    // A name a shell would take apart, unless it is quoted.
    const std::filesystem::path FDir =
        std::filesystem::path(testing::TempDir()) / "zq reader's $shots";
    void SetUp() override { std::filesystem::create_directories(FDir); }
    void TearDown() override { std::filesystem::remove_all(FDir); }
    std::string Write(const std::string& name, const std::string& data)
    {
        const std::string file = (FDir / name).string();
        std::ofstream(file, std::ios::binary) << data;
        return file;
    }
};

// ImageMagick reads the file whatever its format and the picture comes back as it was.
TEST_F(ScreenshotFile, ReadsThroughImageMagick)
{
    ExpectFourPixels(LoadScreenshot(Write("it's a shot.ppm", GoodPpm)));
    TPixelBuffer picture;
    picture.Resize(2, 2);
    picture.Pixels = ParsePpm(GoodPpm).Pixels;
    const std::vector<std::uint8_t> bmp = EncodeBmp24(picture);
    ExpectFourPixels(LoadScreenshot(Write("shot.bmp", std::string(bmp.begin(), bmp.end()))));
}

TEST_F(ScreenshotFile, UnreadableFileIsAClearError)
{
    for (const std::string& file :
         {(FDir / "missing.png").string(), Write("text.png", "not a picture at all\n")}) {
        try {
            LoadScreenshot(file);
            ADD_FAILURE() << file << ": no error";
        } catch (const Exception& e) {
            EXPECT_NE(e.Message.find("ImageMagick could not read " + file), std::string::npos)
                << e.Message;
        }
    }
}

}  // namespace
