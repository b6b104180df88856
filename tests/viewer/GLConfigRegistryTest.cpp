// The graphics configuration as remembered per user: the pixel format a view starts with, the
// protection against a driver that crashed, resetting invalid data, the known-cards file and
// the debug trace.
#include "database/UndoManager.h"
#include "platform/win32/Registry.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UndoLogFolder.h"
#include "tests/viewer/ScriptedPixelFormats.h"
#include "view/GLConfigUtils.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace GLConfigUtils;

// Sentinel that ReadDword returns when either the key or the value cannot be read. It is negative,
// while every value these tests write is small and non-negative, so the two never collide.
constexpr int kMissing = -1;

// Only the result of opening the key matters, and the handle is closed at once. A key that holds
// no values still counts as existing, which the deletion test depends on.
bool KeyExists(const std::wstring& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// RegCreateKeyEx also creates any missing parent keys, so a test can seed a value under a path the
// code under test has not made yet. A failed ASSERT_EQ only returns from this helper; the calling
// test keeps running.
void WriteDword(const std::wstring& path, const wchar_t* name, DWORD value)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                             nullptr),
              ERROR_SUCCESS);
    // The value is written as REG_DWORD, with a size of sizeof value, which is four bytes.
    RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

// Returns kMissing both when the key is absent and when the value is absent or unreadable. A test
// therefore cannot tell those two cases apart, and does not need to.
int ReadDword(const std::wstring& path, const wchar_t* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return kMissing;
    DWORD value = 0;
    // The size is in and out: RegQueryValueEx reads at most four bytes into value. A stored value
    // larger than that makes the query fail, and the result becomes kMissing.
    DWORD size = sizeof value;
    const LSTATUS status =
        RegQueryValueEx(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    // The key is closed before the status is checked, so every path after a successful open
    // releases the handle.
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? static_cast<int>(value) : kMissing;
}

// Every test starts a fresh process's configuration over an empty registry.
class GLConfig : public ::testing::Test {
protected:
    // XDG_CONFIG_HOME points at the fresh temporary folder, which gives each test its own empty
    // registry. It is set in the initializer list, so it is already in place when the body calls
    // InitConfigKey.
    GLConfig() : m_config("XDG_CONFIG_HOME", m_folder.Path().c_str())
    {
        // Fast feedback and the default and active records are process-wide, so each test resets
        // them rather than inheriting the choices of the previous test.
        SetUseFastFeedback(1);
        *GetDefaultConfig() = GLConfigRecord{0, 0, 24, 8, 16, 8, 1};
        *GetActiveConfig() = GLConfigRecord{};
        InitConfigKey();
    }

    std::wstring Key() const { return GetConfigKeyPath(); }
    TempFolder& Folder() { return m_folder; }

private:
    // Declared before m_config because members are built in declaration order. m_config's
    // initializer reads m_folder.Path(), so swapping the two would read a folder that does not
    // exist yet.
    TempFolder m_folder;
    ScopedEnvironment m_config;
};

// A display with hardware and software formats, each with and without swap copy.
CScriptedPixelFormats MixedDisplay()
{
    // Formats are numbered from 1 in list order, as the trailing comments mark. Fields that are
    // not named keep the defaults of the scripted format description.
    return CScriptedPixelFormats(
        {
            {.accelerated = true, .swapCopy = true},                // 1
            {.accelerated = true, .depth = 32, .swapCopy = false},  // 2
            {.accelerated = false, .swapCopy = true},               // 3
            {.accelerated = false, .depth = 32},                    // 4
        },
        "");
}

// The path is compared literally, so any change to the layout of the key must be made here too.
TEST_F(GLConfig, KeyLivesUnderTheMakersKeyForVersion8)
{
    EXPECT_EQ(Key(), L"Software\\Quenta\\Zephyron8\\GLConfig\\Display");
}

// reset starts at true so the test proves the call clears it on a first start. HW_OK is written as
// 0: hardware was asked for, but no run has confirmed it yet.
TEST_F(GLConfig, FirstStartAsksForHardwareAndCreatesTheKeyWithHardwareNotYetProven)
{
    CScriptedPixelFormats display = MixedDisplay();
    bool reset = true;
    EXPECT_EQ(GetActivePixelFormat(display, &reset), 1) << "hardware with swap copy, the fast-feedback wish";
    EXPECT_FALSE(reset);
    EXPECT_EQ(ReadDword(Key(), L"HW_OK"), 0);
    EXPECT_EQ(GetActiveConfig()->accelerated, 1);
    EXPECT_EQ(GetActiveConfig()->pixelFormat, 1);
}

// HW_OK at 0 means the last run never confirmed hardware, so only software formats are tried, and
// format 3 is the first software one with swap copy.
TEST_F(GLConfig, AfterARunThatDidNotEndOnHardwareOnlySoftwareIsConsidered)
{
    WriteDword(Key(), L"HW_OK", 0);
    CScriptedPixelFormats display = MixedDisplay();
    EXPECT_EQ(GetActivePixelFormat(display, nullptr), 3);
    EXPECT_EQ(GetActiveConfig()->accelerated, 0);

    // The active record is cleared between the two picks so the second pick is not steered by the
    // first.
    WriteDword(Key(), L"HW_OK", 1);
    *GetActiveConfig() = GLConfigRecord{};
    EXPECT_EQ(GetActivePixelFormat(display, nullptr), 1) << "a run that ended on hardware keeps hardware";
}

TEST_F(GLConfig, StoredValidFormatIsUsedAsItIs)
{
    // A stored record that still matches a format of the display is taken as it is, with nothing
    // written back; format 2 has no swap copy, hence fast feedback is switched off just below.
    SaveConfig({2, 1, 32, 8, 32, 8, 0});
    CScriptedPixelFormats display = MixedDisplay();
    bool reset = true;
    SetUseFastFeedback(0);  // the stored request is checked without swap copy
    EXPECT_EQ(GetActivePixelFormat(display, &reset), 2);
    EXPECT_FALSE(reset);
    EXPECT_EQ(ReadDword(Key(), L"HW_OK"), kMissing) << "nothing is written for a valid stored format";
}

TEST_F(GLConfig, StoredInvalidFormatResetsTheKeyKeepingDebugFlagsAndContinuesInSoftware)
{
    // Format 1 is accelerated, but the stored choice says software: no longer a candidate.
    SaveConfig({1, 0, 32, 8, 16, 8, 1});
    // Both flags are set before the call so the test can show that a reset keeps DebugFlags but
    // drops ReversedPick, together with PixelFormat.
    SetDebugFlags(5);
    SetReversedPick(true);
    CScriptedPixelFormats display = MixedDisplay();
    bool reset = false;
    // The stored choice is rejected, the key is rebuilt with HW_OK 0, and the pick falls to
    // software format 3. reset reports this to the caller.
    EXPECT_EQ(GetActivePixelFormat(display, &reset), 3);
    EXPECT_TRUE(reset);
    EXPECT_EQ(ReadDword(Key(), L"DebugFlags"), 5);
    EXPECT_EQ(ReadDword(Key(), L"HW_OK"), 0);
    EXPECT_EQ(ReadDword(Key(), L"PixelFormat"), kMissing);
    EXPECT_EQ(ReadDword(Key(), L"ReversedPick"), kMissing);
    EXPECT_EQ(GetActiveConfig()->accelerated, 0);
}

// Neither format has swap copy, so the fast-feedback wish cannot be met. The global flag is
// cleared, and hardware format 1 is taken without swap copy.
TEST_F(GLConfig, WithoutSwapCopyFormatsFastFeedbackIsTurnedOff)
{
    CScriptedPixelFormats display({{.accelerated = true}, {.accelerated = false}}, "");
    EXPECT_EQ(GetActivePixelFormat(display, nullptr), 1);
    EXPECT_EQ(GetUseFastFeedback(), 0);
    EXPECT_EQ(GetActiveConfig()->swapCopy, 0);
}

TEST_F(GLConfig, LastSoftwareAttemptAsksForSwapCopyAgain)
{
    // No hardware at all: the hardware attempts find nothing, then software with swap copy.
    CScriptedPixelFormats display({{.accelerated = false}, {.accelerated = false, .swapCopy = true}}, "");
    // Format 2 is the only format with swap copy, and fast feedback ends at 1, even after the
    // hardware attempts found nothing.
    EXPECT_EQ(GetActivePixelFormat(display, nullptr), 2);
    EXPECT_EQ(GetUseFastFeedback(), 1);
    EXPECT_EQ(GetActiveConfig()->accelerated, 0);
    EXPECT_EQ(GetActiveConfig()->swapCopy, 1);
}

// DeleteConfigKey removes the display key, then climbs through its parents. It removes each parent
// left empty and stops at the first one that still has values or other sub-keys.
TEST_F(GLConfig, DeletingTheKeyLeavesParentsThatStillHoldSomething)
{
    const std::wstring program = L"Software\\Quenta\\Zephyron8";
    WriteDword(Key(), L"HW_OK", 1);
    WriteDword(program, L"Installed", 1);
    WriteDword(L"Software\\Quenta", L"Shared", 7);
    DeleteConfigKey();
    EXPECT_FALSE(KeyExists(Key()));
    // GLConfig held nothing but Display, so it goes as well.
    EXPECT_FALSE(KeyExists(program + L"\\GLConfig")) << "left empty";
    EXPECT_EQ(ReadDword(program, L"Installed"), 1) << "a parent with values is kept";
    EXPECT_EQ(ReadDword(L"Software\\Quenta", L"Shared"), 7);

    // A parent with another sub-key, or with values of its own, stays.
    WriteDword(Key(), L"HW_OK", 1);
    // A value of GLConfig's own keeps that key in place, and Preferences keeps the program key as
    // a second sub-key.
    WriteDword(program + L"\\GLConfig", L"Card", 3);
    WriteDword(program + L"\\Preferences", L"UseFastFeedback8", 1);
    DeleteConfigKey();
    EXPECT_FALSE(KeyExists(Key()));
    EXPECT_EQ(ReadDword(program + L"\\GLConfig", L"Card"), 3);
    EXPECT_EQ(ReadDword(program + L"\\Preferences", L"UseFastFeedback8"), 1);

    // A display key with a sub-key of its own is not touched.
    WriteDword(Key(), L"HW_OK", 1);
    // A sub-key under Display blocks the deletion of Display itself, so HW_OK survives.
    WriteDword(Key() + L"\\Monitor", L"Index", 2);
    DeleteConfigKey();
    EXPECT_EQ(ReadDword(Key(), L"HW_OK"), 1);
}

TEST_F(GLConfig, FirstTimeIsAskedOnceOnHardware)
{
    // IsFirstTime reads the current record, not the active one, and answers false whenever that
    // record is software.
    GetCurrentConfig()->accelerated = 0;
    EXPECT_FALSE(IsFirstTime()) << "software is never a first start";
    GetCurrentConfig()->accelerated = 1;
    EXPECT_TRUE(IsFirstTime()) << "no key";
    WriteDword(Key(), L"HW_OK", 0);
    // On hardware with no FIRST_TIME value, the first call answers true and writes FIRST_TIME as
    // 0, so the next call answers false.
    EXPECT_TRUE(IsFirstTime()) << "no FIRST_TIME yet: it is written";
    EXPECT_EQ(ReadDword(Key(), L"FIRST_TIME"), 0);
    EXPECT_FALSE(IsFirstTime());
    // Once FIRST_TIME is present, hardware is kept, even though the folder holds no cards file.
    EXPECT_TRUE(UseHWAccelerationFirstTime(Folder().Wide())) << "not the first time: hardware stays";
}

TEST_F(GLConfig, KnownCardsDecideByTheLastLineThatMatches)
{
    const std::filesystem::path cards = Folder() / "glcards.dat";
    // Lines hold kind|vendor|renderer. The first data line ends in CRLF and the others in LF, so
    // both endings are exercised.
    std::ofstream(cards) << "// kind|vendor|renderer|note\n"
                            "HW|NVIDIA|ANY|all of them\r\n"
                            "SW|nvidia|riva|too old\n"
                            "HW|ACME|Rocket|named hardware changes nothing\n"
                            "||HW||Intel||ANY\n"
                            "SW|Intel|Software // commented out\n"
                            "SW|Mesa\n"
                            "HW\n"
                            "HW|Mesa|ANY\n";
    // The last matching line decides. GeForce: the NVIDIA ANY line is accepted, and the riva line
    // does not match. RIVA: the lower-case SW line matches, so case is ignored. ACME: refused even
    // though an HW line names it. Intel: accepted through the line with doubled bars, and the SW
    // line carrying a // note does not refuse the rasterizer. A vendor with no line is refused.
    const struct {
        const char* vendor;
        const char* renderer;
        bool hardware;
    } cases[] = {
        {"NVIDIA Corporation", "GeForce GTX 1080/PCIe/SSE2", true},
        {"NVIDIA Corporation", "RIVA TNT2", false},
        {"ACME", "Rocket 3000", false},
        {"Intel", "Mesa Intel(R) UHD Graphics", true},
        {"Intel", "Software Rasterizer", true},
        {"Mesa", "llvmpipe (LLVM 15.0.6, 256 bits)", true},  // SW line without renderer, then HW ANY
        {"Unknown Vendor", "Whatever", false},
    };
    for (const auto& test : cases)
        EXPECT_EQ(IsCardAcceptedForHardware(cards.wstring(), test.vendor, test.renderer), test.hardware)
            << test.vendor << " / " << test.renderer;
    // A cards file that cannot be opened refuses hardware for every card.
    EXPECT_FALSE(IsCardAcceptedForHardware((Folder() / "missing.dat").wstring(), "NVIDIA", "GeForce"));
}

TEST_F(GLConfig, ShippedCardListRefusesSoftwareRenderers)
{
    // The shipped list is found through ZPH_SOURCE_DIR, and the test stops if that variable is
    // unset.
    const char* source = std::getenv("ZPH_SOURCE_DIR");
    ASSERT_TRUE(source);
    const std::wstring cards = (std::filesystem::path(source) / "resources" / "glcards.dat").wstring();
    EXPECT_TRUE(IsCardAcceptedForHardware(cards, "NVIDIA Corporation", "NVIDIA GeForce RTX 3060/PCIe/SSE2"));
    EXPECT_TRUE(IsCardAcceptedForHardware(cards, "Intel", "Mesa Intel(R) Xe Graphics (TGL GT2)"));
    // llvmpipe, softpipe and the Intel software rasterizer must be refused, while real Intel and
    // NVIDIA renderers are accepted.
    EXPECT_FALSE(IsCardAcceptedForHardware(cards, "Mesa", "llvmpipe (LLVM 15.0.6, 256 bits)"));
    EXPECT_FALSE(IsCardAcceptedForHardware(cards, "Mesa/X.org", "softpipe"));
    EXPECT_FALSE(IsCardAcceptedForHardware(cards, "Intel Open Source Technology Center",
                                           "Mesa DRI Intel Software Rasterizer"));
}

// Reads the whole file through rdbuf. A file that cannot be opened yields an empty string.
std::string ReadAll(const std::wstring& path)
{
    std::ifstream file{std::filesystem::path(path)};
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST_F(GLConfig, TraceGoesToTheDebugLogAndLongLinesAreCut)
{
    // This line is traced before any undo manager is current, so it must not appear in the log
    // checked below.
    GLTrace("nothing is written without an undo manager %d\n", 1);

    CUndoManager manager(nullptr, 10);
    CUndoManager* previous = GetCurrentUndoManager();
    SetCurrentUndoManager(&manager);
    // Making the manager current is expected to leave its log open, which is where the trace goes.
    ASSERT_TRUE(manager.GetLog().IsOpen());
    const std::string longRenderer(3000, 'R');
    GLTrace("Got vendor (%s) renderer(%s)\n", "Mesa", longRenderer.c_str());
    GLTrace("Returning %d\n", 0);
    // The previous manager is restored so later traces do not write into a manager destroyed at
    // the end of this test.
    SetCurrentUndoManager(previous);

    const std::string log = ReadAll(manager.GetLog().GetPath());
    // Each traced line is cut to 999 characters. The prefix "Got vendor (Mesa) renderer(" is 27
    // characters, which leaves 972 R's. The closing ")\n" falls past the cut, so the next trace
    // follows directly.
    const std::string cut = "Got vendor (Mesa) renderer(" + std::string(999 - 27, 'R');
    // The log opens with the start banner, then the one cut line, then the short line whole.
    EXPECT_EQ(log, "======== Starting GL ========\n" + cut + "Returning 0\n");
}

}  // namespace
