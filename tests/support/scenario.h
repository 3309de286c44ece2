// What the end-to-end scenarios share. Each scenario runs in a Wine prefix of its own (see
// cmake/run-in-fresh-prefix.sh), so it may change the machine as a real installation does:
// nothing has to be put back.
#pragma once

#include "support/registry_tree.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace glt::test {

// The stand-in products of the test kit, by their version.
std::wstring StandInProduct(const std::wstring& version);  // "7.1.2.3" (the default), "7.1.2.2", ...

struct SetupRun {
    bool finished = false;
    DWORD exitCode = 0;
    std::vector<RecordedBox> boxes;
};

// The machine as 64-bit Windows shows it, whichever build runs the scenario. The shipping 32-bit
// setup passes no registry view flags: WoW64 redirects its machine-wide software keys into
// WOW6432Node and gives it "Program Files (x86)"; the 64-bit twin writes them in place. The
// registry helpers of the scenarios read and write the 64-bit view, so that every expected path
// says which of the two it is.
inline const std::wstring kMachineSoftware = kShippingBuild ? L"SOFTWARE\\WOW6432Node" : L"SOFTWARE";
inline const std::wstring kProgramFilesFolder = kShippingBuild ? L"C:\\Program Files (x86)" : L"C:\\Program Files";
inline constexpr REGSAM kView64 = KEY_WOW64_64KEY;

// A value of the registry as REG_SZ text or REG_DWORD number; none when missing.
struct RegValue {
    DWORD type = REG_NONE;
    std::wstring text;
    DWORD number = 0;
};
std::optional<RegValue> ReadValue(HKEY root, const std::wstring& key, const std::wstring& name);
inline bool KeyExists(HKEY root, const std::wstring& key) { return KeyExists(root, key, kView64); }
bool SetString(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& data);

// Each run proves which build ran: the shipping programs as 32-bit processes under WoW64, their
// 64-bit twins natively.
void ExpectBuildArchitecture(HANDLE process, const std::wstring& cmd);

// A shell folder by its CSIDL, as the system reports it.
std::wstring ShellFolder(int csidl);

// The temporary copies of the setup ("uni*.TMP") in the temporary folder and in its
// subfolders, as full paths.
std::vector<std::wstring> TemporaryCopies();
// Waits until no process runs from such a copy; true when none is left.
bool WaitForTemporaryCopiesToEnd(DWORD timeoutMs);
// Waits until no regsvr32 runs. The setup does not wait for the thumbnail handler's registration,
// and an uninstallation started while it still holds the handler loaded finds the handler in use
// (3010): a person never uninstalls that fast, a busy test machine's scenario may.
bool WaitForRegistrationRunsToEnd(DWORD timeoutMs);

// The wizard frame of a process (of any process when pid is 0): its visible dialog with the
// frame's Back and Next buttons (its message boxes carry the same caption); null while there is
// none.
HWND FindWizard(DWORD pid);

// Sets the Windows version that Wine reports to programs started from now on ("win7", "win10",
// "winxp64").
void SetWindowsVersion(const wchar_t* version);

// Everything an installation of the product makes, for "nothing changed" and "nothing left":
// the installation folder's files, the product's registry keys, and the shortcuts of the six
// shell folders the installation writes to.
struct MachineSnapshot {
    std::map<std::wstring, std::string> files;
    std::vector<RegTree> keys;
    std::vector<std::wstring> links;
    bool operator==(const MachineSnapshot&) const = default;
};
MachineSnapshot TakeSnapshot(const std::wstring& installDir);
std::string Describe(const MachineSnapshot& snapshot);

class Scenario : public ::testing::Test {
protected:
    void SetUp() override;

    // A sample payload in folder, made by the test kit.
    void MakePayload(const std::wstring& folder, const std::wstring& version = L"7.1.2.3",
                     const std::wstring& mark = L"");
    // Runs folder\setup.exe (or another program) with the arguments, started in its folder as
    // the archive starts it, answers its boxes and waits for its end.
    SetupRun RunSetup(const std::wstring& folder, const std::wstring& args, std::vector<int> answers = {},
                      const std::wstring& program = L"setup.exe", DWORD timeoutMs = 90000);

    // What the stand-in product recorded (its events without their process ID), and what the
    // stand-in thumbnail handler recorded ("register <module>"). An event is waited for by its
    // first words ("ready" matches "ready 1f0034").
    std::vector<std::wstring> ProductEvents() const;
    bool WaitForProductEvent(const std::wstring& event, DWORD timeoutMs = 15000) const;
    std::vector<std::wstring> ThumbnailEvents() const;
    // The handler's registration is not waited for by the setup; under WoW64 it goes through
    // the 64-bit regsvr32, whose first start in a fresh prefix can take long on a busy machine.
    bool WaitForThumbnailEvent(const std::wstring& event, DWORD timeoutMs = 60000) const;
    // The web addresses the setup opened through the shell (the last opening's), and a wait for
    // one; forgetting them makes way for the next.
    std::vector<std::wstring> OpenedAddresses() const;
    bool WaitForOpenedAddress(DWORD timeoutMs = 15000) const;
    void ForgetOpenedAddresses() const;

    // Runs the uninstaller of an installation folder (once the installation's registration runs
    // have ended) and waits for it and for the temporary copy it hands over to; the boxes of both
    // are answered and recorded.
    SetupRun RunUninstaller(const std::wstring& installDir, const std::wstring& args, std::vector<int> answers = {},
                            DWORD timeoutMs = 90000);

    static constexpr const wchar_t* kPayload = L"C:\\Glintora Payload";
    static constexpr const wchar_t* kRecords = L"C:\\glt-scenario";
};

}  // namespace glt::test
