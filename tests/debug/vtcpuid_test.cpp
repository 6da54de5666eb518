#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

#include "debug_fixtures.h"

using namespace VantrelSystem;
using DebugTest::FromShiftJIS;
using DebugTest::LeapingClock;
using DebugTest::Lines;
using DebugTest::ScriptedCycles;

namespace {

// Fixed register values per CPUID function; remembers which functions were asked.
class FixedRegisters : public TVantrelCPUIDSource {
public:
    explicit FixedRegisters(bool hasCPUID = true) : FHas(hasCPUID) {}
    bool HasCPUID() const override { return FHas; }
    // Functions with no stored values answer four zero registers. Asked is mutable so that this
    // const override can record every function queried.
    void Query(std::uint32_t function, std::uint32_t regs[4]) const override
    {
        Asked.insert(function);
        auto it = Values.find(function);
        const std::array<std::uint32_t, 4> none{};
        std::memcpy(regs, (it == Values.end() ? none : it->second).data(), 16);
    }
    // Lays out the 12 vendor characters in EBX, EDX, ECX order, as function 0 returns them:
    // "GenuineIntel" puts "Genu" in EBX, "ineI" in EDX and "ntel" in ECX.
    FixedRegisters& Vendor(const char (&id)[13])
    {
        auto& r = Values[0];
        std::memcpy(&r[1], id, 4);
        std::memcpy(&r[3], id + 4, 4);
        std::memcpy(&r[2], id + 8, 4);
        return *this;
    }
    // Splits up to 48 bytes over functions 0x80000002 to 0x80000004, 16 bytes per function, in
    // EAX-to-EDX order. A shorter text is padded with zeros and a longer one is cut. It does not
    // set the highest extended function.
    FixedRegisters& Brand(const std::string& text)
    {
        char bytes[48] = {};
        std::memcpy(bytes, text.data(), std::min<std::size_t>(48, text.size()));
        for (std::uint32_t i = 0; i < 3; ++i)
            std::memcpy(Values[0x80000002u + i].data(), bytes + 16 * i, 16);
        return *this;
    }
    // Creates a zeroed entry for a function not yet stored, so the other three registers stay 0.
    FixedRegisters& Set(std::uint32_t function, int reg, std::uint32_t value)
    {
        Values[function][reg] = value;
        return *this;
    }
    std::map<std::uint32_t, std::array<std::uint32_t, 4>> Values;
    mutable std::set<std::uint32_t> Asked;

private:
    bool FHas;
};
enum { Eax, Ebx, Ecx, Edx };

// out must be an ostringstream. It is passed in so that a test can check the stream's state
// afterwards.
std::string ReportOf(TVantrelCPUID& cpu, std::ostream& out)
{
    out << cpu;
    return static_cast<std::ostringstream&>(out).str();
}

TEST(CpuReport, ProcessorWithoutCPUIDGivesTheFixedEmptyReport)
{
    FixedRegisters regs(false);
    // The registers are filled anyway, to show that none of them are read without CPUID.
    regs.Vendor("GenuineIntel").Set(1, Edx, 0xFFFFFFFF);
    TVantrelCPUID cpu(regs);
    ScriptedCycles cycles{};
    cpu.MeasureClock();
    std::ostringstream out;
    const std::string sjis = ReportOf(cpu, out);
    const std::vector<std::string> expected = {
        "// ==========================================================================",
        "// ＣＰＵ情報出力                                                            ",
        "//                                                   Created by TVantrelCPUID",
        "// ==========================================================================",
        "",
        "CPUメーカー                    ：不明",
        "CPU周波数                      ：0MHz",
        "",
        "メーカー識別文字列             ：",
        "",
        "CPU命令ファミリ                ：086",
        "CPUモデル                      ：0",
        "CPUステッピングID              ：0",
        "",
        "最大CPUID関数                  ：0",
        "最大CPUID拡張関数              ：0",
        "",
        "CPUID命令サポート              ：ＮＯ",
        "浮動小数点ユニット             ：ＮＯ",
        "仮想8086モード                 ：ＮＯ",
        "デバッグ拡張                   ：ＮＯ",
        "ページサイズ拡張               ：ＮＯ",
        "タイムスタンプカウンタ         ：ＮＯ",
        "モデル固有レジスタ             ：ＮＯ",
        "物理アドレス拡張               ：ＮＯ",
        "マシンチェック例外             ：ＮＯ",
        "CMPXCHG8B命令                  ：ＮＯ",
        "オンチップAPIC                 ：ＮＯ",
        "高速システムコール             ：ＮＯ",
        "メモリタイプ範囲レジスタ       ：ＮＯ",
        "PTEグローバルフラグ            ：ＮＯ",
        "マシンチェックアーキテクチャ   ：ＮＯ",
        "条件付転送および比較命令       ：ＮＯ",
        "ページ属性テーブル             ：ＮＯ",
        "36ビットページサイズ拡張       ：ＮＯ",
        "プロセッサ番号                 ：ＮＯ",
        "CLFLUSH命令                    ：ＮＯ",
        "デバッグトレースストア         ：ＮＯ",
        "CPUACPIサポート                ：ＮＯ",
        "MMXテクノロジ                  ：ＮＯ",
        "FPU/MMX/SSE命令の高速保存&復元 ：ＮＯ",
        "SSEテクノロジ                  ：ＮＯ",
        "SSE2テクノロジ                 ：ＮＯ",
        "Self-Snoop                     ：ＮＯ",
        "温度モニタサポート             ：ＮＯ",
        "拡張MMXテクノロジ              ：ＮＯ",
        "3DNow!テクノロジ               ：ＮＯ",
        "拡張3DNow!テクノロジ           ：ＮＯ",
    };
    EXPECT_EQ(Lines(FromShiftJIS(sjis)), expected);
    EXPECT_TRUE(regs.Asked.empty());
    EXPECT_EQ(cycles.Reads, 0) << "no clock measurement without a time-stamp counter";
    const std::string colon = "\x81\x46";  // the full-width colon in Shift-JIS
    // Checks the layout in Shift-JIS bytes, where full-width characters take two bytes: each rule
    // and title line is 77 bytes, and each colon ends at byte 33.
    for (const auto& line : Lines(sjis)) {
        if (line.starts_with("//")) {
            EXPECT_EQ(line.size(), 77u) << FromShiftJIS(line);
        }
        const auto at = line.find(colon);
        if (at != std::string::npos) {
            EXPECT_EQ(at + colon.size(), 33u) << FromShiftJIS(line);
        }
    }
    // The report leaves the stream at five significant digits, the precision that prints 2992.3.
    EXPECT_EQ(out.precision(), 5);
}

struct ReportCase {
    const char* Name;
    FixedRegisters Regs;
    std::vector<std::string> Present;
    std::vector<std::string> Absent;
};

TEST(CpuReport, FieldsComeFromTheirRegisters)
{
    const std::string yes = "：ＹＥＳ", no = "：ＮＯ";
    // The first case's highest extended function is below 0x80000002, so the brand is left out.
    // EDX bits 22 and 31 give extended MMX and 3DNow!, and bit 30 is clear. In the third case, EAX
    // 0x0FF00F23 gives stepping 3 from bits 0-3, model 2 from bits 4-7 and family 15 from bits
    // 8-11, printed as 1586. The extended family 0xFF in bits 20-27 is ignored.
    const ReportCase cases[] = {
        {"highest extended function exactly 0x80000001",
         FixedRegisters()
             .Vendor("AuthenticAMD")
             .Set(0x80000000u, Eax, 0x80000001u)
             .Set(0x80000001u, Edx, (1u << 22) | (1u << 31))
             .Brand("never read"),
         {"CPUメーカー                    ：AMD", "最大CPUID拡張関数              ：80000001",
          "拡張MMXテクノロジ              " + yes, "3DNow!テクノロジ               " + yes,
          "拡張3DNow!テクノロジ           " + no, "CPUID命令サポート              " + yes},
         {"プロセッサ名文字列"}},
        {"unknown vendor",
         FixedRegisters()
             .Vendor("VantrelChip!")
             .Set(0, Eax, 0x1F)
             .Set(0x80000000u, Eax, 0x8000000Au)
             .Brand("Vantrel Test Processor"),
         {"CPUメーカー                    ：不明", "メーカー識別文字列             ：VantrelChip!",
          "プロセッサ名文字列             ：Vantrel Test Processor",
          "最大CPUID関数                  ：1f", "最大CPUID拡張関数              ：8000000a"},
         {}},
        {"family 15, extended fields ignored",
         FixedRegisters().Vendor("GenuineIntel").Set(1, Eax, 0x0FF00F23u).Set(1, Edx, 1u << 29),
         {"CPUメーカー                    ：Intel", "CPU命令ファミリ                ：1586",
          "CPUモデル                      ：2", "CPUステッピングID              ：3",
          "温度モニタサポート             " + yes, "浮動小数点ユニット             " + no},
         {"プロセッサ名文字列"}},
        {"brand filling all 48 characters",
         FixedRegisters()
             .Vendor("CentaurHauls")
             .Set(0x80000000u, Eax, 0x80000004u)
             .Brand(std::string(48, 'B')),
         {"CPUメーカー                    ：IDT",
          "プロセッサ名文字列             ：" + std::string(48, 'B')},
         {}},
    };
    for (const auto& c : cases) {
        TVantrelCPUID cpu(c.Regs);
        std::ostringstream out;
        const auto lines = Lines(FromShiftJIS(ReportOf(cpu, out)));
        for (const auto& want : c.Present)
            EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end())
                << c.Name << ": " << want;
        for (const auto& unwanted : c.Absent)
            for (const auto& line : lines)
                EXPECT_EQ(line.find(unwanted), std::string::npos) << c.Name;
    }
    // 0x80000002 is the first brand function; the first case holds values for it, but they must
    // not be asked for.
    EXPECT_EQ(cases[0].Regs.Asked.count(0x80000002u), 0u);
}

TEST(CpuReport, ClockIsFiveTimesTheCyclesOf200Milliseconds)
{
    struct ClockCase {
        std::uint64_t C0, C1;
        const char* Line;
    };
    // Five times the cycles counted, as MHz: 598,469,120 cycles give 2,992,345,600 Hz. In the
    // third case the low halves differ by 16 + 199,999,990 = 200,000,006, which gives
    // 1,000,000,030 Hz.
    const ClockCase cases[] = {
        {1000, 1000, "CPU周波数                      ：0MHz"},
        {1000, 1000 + 598'469'120, "CPU周波数                      ：2992.3MHz"},
        // Only the low halves count, so a carry into the high half does not matter.
        {0xFFFFFFF0ull, 0x100000000ull + 199'999'990, "CPU周波数                      ：1000MHz"},
    };
    for (const auto& c : cases) {
        LeapingClock clock;
        ScriptedCycles cycles{c.C0, c.C1};
        // EDX bit 4 of function 1 is the time-stamp counter flag, which the measurement needs.
        TVantrelCPUID cpu(FixedRegisters().Set(1, Edx, 1u << 4));
        cpu.MeasureClock();
        EXPECT_GE(clock.Time, 300u);  // at least two readings taken
        std::ostringstream out;
        const auto lines = Lines(FromShiftJIS(ReportOf(cpu, out)));
        // Index 6 is the frequency line, which follows the four header lines, a blank line and the
        // maker line.
        EXPECT_EQ(lines.at(6), c.Line);
    }
}

TEST(CpuReport, NativeProbeReportsThisProcessor)
{
    TVantrelCPUID cpu;
    std::ostringstream out;
    const auto lines = Lines(FromShiftJIS(ReportOf(cpu, out)));
    // 48 lines without a brand name and 49 with one.
    EXPECT_TRUE(lines.size() == 48u || lines.size() == 49u) << lines.size();
#if defined(__x86_64__)
    EXPECT_NE(std::find(lines.begin(), lines.end(), "CPUID命令サポート              ：ＹＥＳ"),
              lines.end());
#endif
}

}  // namespace
