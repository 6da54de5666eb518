/*
 * Reads the processor's identity and features through CPUID, measures its clock rate from the
 * cycle counter and writes a Shift JIS report of both. A TVantrelCPUIDSource supplies the CPUID
 * flag test and the queries: the native one uses the instructions on x86 and reports no CPUID
 * elsewhere, and the constructor taking a source accepts any other. The constructor runs Probe,
 * which fills the fields that MeasureClock and the report read. MeasureClock is a separate call
 * and does nothing without a time-stamp counter. The report prints the fields as they stand, so it
 * can come before or after MeasureClock.
 */
#include <cstring>
#include <ostream>

#include "library/debug/vtdebug.h"
#include "library/debug/vtsjis.h"
#include "platform/core/clock.h"
#include "platform/core/threads.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>

using namespace Platform;
#endif

namespace VantrelSystem {
namespace {

class TNativeCPUIDSource : public TVantrelCPUIDSource {
public:
    bool HasCPUID() const override
    {
#if defined(__x86_64__) || defined(__i386__)
        // The processor has CPUID when software can flip the ID flag (bit 21).
        const unsigned long long id = 1ull << 21;
        // Flips the flag, reads it back and then restores the old flags, so the test leaves them
        // as it found them.
        const unsigned long long before = __readeflags();
        __writeeflags(before ^ id);
        const unsigned long long after = __readeflags();
        __writeeflags(before);
        return ((before ^ after) & id) != 0;
#else
        return false;
#endif
    }
    void Query(std::uint32_t function, std::uint32_t regs[4]) const override
    {
#if defined(__x86_64__) || defined(__i386__)
        __cpuid(function, regs[0], regs[1], regs[2], regs[3]);
#else
        (void)function;
        regs[0] = regs[1] = regs[2] = regs[3] = 0;
#endif
    }
};

// Which EDX a feature row reads: that of function 1 or that of function 0x80000001.
enum { StandardEdx, ExtendedEdx };

struct TFeatureRow {
    const char* Label;
    int Word;
    int Bit;
};

// Row order sets the FFeature index; row 4 is StandardEdx bit 4, the time-stamp counter that
// MeasureClock checks.
const TFeatureRow FeatureRows[TVantrelCPUID::FeatureCount] = {
    {"浮動小数点ユニット             ：", StandardEdx, 0},
    {"仮想8086モード                 ：", StandardEdx, 1},
    {"デバッグ拡張                   ：", StandardEdx, 2},
    {"ページサイズ拡張               ：", StandardEdx, 3},
    {"タイムスタンプカウンタ         ：", StandardEdx, 4},
    {"モデル固有レジスタ             ：", StandardEdx, 5},
    {"物理アドレス拡張               ：", StandardEdx, 6},
    {"マシンチェック例外             ：", StandardEdx, 7},
    {"CMPXCHG8B命令                  ：", StandardEdx, 8},
    {"オンチップAPIC                 ：", StandardEdx, 9},
    {"高速システムコール             ：", StandardEdx, 11},
    {"メモリタイプ範囲レジスタ       ：", StandardEdx, 12},
    {"PTEグローバルフラグ            ：", StandardEdx, 13},
    {"マシンチェックアーキテクチャ   ：", StandardEdx, 14},
    {"条件付転送および比較命令       ：", StandardEdx, 15},
    {"ページ属性テーブル             ：", StandardEdx, 16},
    {"36ビットページサイズ拡張       ：", StandardEdx, 17},
    {"プロセッサ番号                 ：", StandardEdx, 18},
    {"CLFLUSH命令                    ：", StandardEdx, 19},
    {"デバッグトレースストア         ：", StandardEdx, 21},
    {"CPUACPIサポート                ：", StandardEdx, 22},
    {"MMXテクノロジ                  ：", StandardEdx, 23},
    {"FPU/MMX/SSE命令の高速保存&復元 ：", StandardEdx, 24},
    {"SSEテクノロジ                  ：", StandardEdx, 25},
    {"SSE2テクノロジ                 ：", StandardEdx, 26},
    {"Self-Snoop                     ：", StandardEdx, 27},
    {"温度モニタサポート             ：", StandardEdx, 29},
    {"拡張MMXテクノロジ              ：", ExtendedEdx, 22},
    {"3DNow!テクノロジ               ：", ExtendedEdx, 31},
    {"拡張3DNow!テクノロジ           ：", ExtendedEdx, 30},
};
constexpr int TimeStampCounterRow = 4;

// Vendor v in this list sets FVendor to v + 1, the index of its name in MakerNames.
const char* const VendorIDs[] = {"GenuineIntel", "AuthenticAMD", "CyrixInstead", "CentaurHauls"};
const char* const MakerNames[] = {"不明", "Intel", "AMD", "Cyrix", "IDT"};

const char* const ReportHeader[] = {
    "// ==========================================================================",
    "// ＣＰＵ情報出力                                                            ",
    "//                                                   Created by TVantrelCPUID",
    "// ==========================================================================",
    "",
};

// ClockScale turns the cycles counted over a 200 ms span into cycles a second: 1000 / 200 = 5.
constexpr DWORD ClockSpanMs = 200;
constexpr std::uint32_t ClockScale = 1000 / ClockSpanMs;

const char* YesNo(bool yes)
{
    return yes ? "ＹＥＳ" : "ＮＯ";
}

}  // namespace

const TVantrelCPUIDSource& NativeCPUIDSource()
{
    static const TNativeCPUIDSource source;
    return source;
}

TVantrelCPUID::TVantrelCPUID() : TVantrelCPUID(NativeCPUIDSource())
{}

TVantrelCPUID::TVantrelCPUID(const TVantrelCPUIDSource& source)
{
    Probe(source);
}

void TVantrelCPUID::Probe(const TVantrelCPUIDSource& source)
{
    FHasCPUID = source.HasCPUID() ? 1 : 0;
    if (!FHasCPUID)
        return;
    std::uint32_t r[4];
    source.Query(0, r);
    FMaxFunction = r[0];
    // The twelve vendor bytes come from EBX, EDX and ECX in that order, that is r[1], r[3], r[2].
    std::memcpy(FVendorID, &r[1], 4);
    std::memcpy(FVendorID + 4, &r[3], 4);
    std::memcpy(FVendorID + 8, &r[2], 4);
    source.Query(1, r);
    FSignature = r[0];
    FFeatures = r[3];
    source.Query(0x80000000u, r);
    FMaxExtFunction = r[0];
    // Without function 0x80000001, FExtFeatures and FBrand keep their values. The brand needs
    // functions up to 0x80000004, which are queried only when the maximum exceeds 0x80000001.
    if (FMaxExtFunction >= 0x80000001u) {
        source.Query(0x80000001u, r);
        FExtFeatures = r[3];
        if (FMaxExtFunction != 0x80000001u) {
            for (std::uint32_t i = 0; i < 3; ++i) {
                source.Query(0x80000002u + i, r);
                std::memcpy(FBrand + 16 * i, r, 16);
            }
        }
    }
    // Ends the brand after its 48 bytes even when the processor fills all of them.
    FBrand[48] = '\0';

    // Signature 0x0683, for example, gives family 6, model 8 and stepping 3.
    FFamily = (FSignature >> 8) & 0xF;
    FModel = (FSignature >> 4) & 0xF;
    FStepping = FSignature & 0xF;
    for (int i = 0; i < FeatureCount; ++i) {
        const std::uint32_t word = FeatureRows[i].Word == StandardEdx ? FFeatures : FExtFeatures;
        FFeature[i] = (word >> FeatureRows[i].Bit) & 1;
    }
    // An id that matches none of the four leaves FVendor as it was.
    for (int v = 0; v < 4; ++v)
        if (std::memcmp(FVendorID, VendorIDs[v], 12) == 0)
            FVendor = std::uint8_t(v + 1);
}

void TVantrelCPUID::MeasureClock()
{
    if (!FFeature[TimeStampCounterRow])
        return;
    // Runs the busy wait at time-critical priority; the scope restores the thread's scheduling
    // when the function returns.
    const TThreadSchedulingScope restore;
    SetCurrentThreadPriority(tpTimeCritical);
    const DWORD t0 = timeGetTime();
    const std::uint32_t c0 = std::uint32_t(ReadCycleCounter());
    // The unsigned difference keeps the 200 ms wait correct across a timer wrap.
    while (DWORD(timeGetTime() - t0) < ClockSpanMs) {}
    const std::uint32_t c1 = std::uint32_t(ReadCycleCounter());
    // Both counter readings are cut to 32 bits, and their difference is taken modulo 2^32. For
    // example, 200,000,000 cycles × 5 = 1,000,000,000 Hz, which the report prints as 1000 MHz.
    FClockHz = (c1 - c0) * ClockScale;
}

std::ostream& operator<<(std::ostream& os, const TVantrelCPUID& cpu)
{
    auto label = [&os](const char* text) -> std::ostream& { return os << ToShiftJIS(text); };
    for (const char* line : ReportHeader)
        WriteShiftJISLine(os, line);
    os.precision(5);
    label("CPUメーカー                    ：") << ToShiftJIS(MakerNames[cpu.FVendor]) << std::endl;
    label("CPU周波数                      ：")
        << float(cpu.FClockHz * 0.000001) << "MHz" << std::endl;
    os << std::endl;
    label("メーカー識別文字列             ：") << cpu.FVendorID << std::endl;
    if (cpu.FBrand[0])
        label("プロセッサ名文字列             ：") << cpu.FBrand << std::endl;
    os << std::endl;
    // Family 6 prints as 686.
    label("CPU命令ファミリ                ：") << cpu.FFamily << "86" << std::endl;
    label("CPUモデル                      ：") << cpu.FModel << std::endl;
    label("CPUステッピングID              ：") << cpu.FStepping << std::endl;
    os << std::endl;
    // Both maximum function numbers print in hex; std::dec restores decimal for the rows after
    // them.
    label("最大CPUID関数                  ：") << std::hex << cpu.FMaxFunction << std::endl;
    label("最大CPUID拡張関数              ：") << cpu.FMaxExtFunction << std::dec << std::endl;
    os << std::endl;
    label("CPUID命令サポート              ：")
        << ToShiftJIS(YesNo(cpu.FHasCPUID == 1)) << std::endl;
    for (int i = 0; i < TVantrelCPUID::FeatureCount; ++i)
        label(FeatureRows[i].Label) << ToShiftJIS(YesNo(cpu.FFeature[i])) << std::endl;
    return os;
}

}  // namespace VantrelSystem
