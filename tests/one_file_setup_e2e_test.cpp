// The one-file setup as a user downloads it: packed from the sample payload by glt-pack, started
// from a downloads folder, checked whole before anything is written, unpacked into a private
// folder, and ending with the setup's own exit code.
#include "pack/archive_writer.h"
#include "pack/tests/hostile_archive.h"
#include "support/host_programs.h"
#include "support/installation_checks.h"
#include "support/messages.h"
#include "support/scenario.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace glt::test;

constexpr wchar_t kDownloads[] = L"C:\\Downloads";

std::wstring TempFolder() {
    wchar_t temp[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    return std::wstring(temp, length);
}

// The private folders of one-file setups left in the temporary folder.
std::vector<std::wstring> PrivateFolders() {
    std::vector<std::wstring> found;
    WIN32_FIND_DATAW data;
    const HANDLE search = FindFirstFileW((TempFolder() + L"GltSfx-*").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return found;
    do found.push_back(data.cFileName);
    while (FindNextFileW(search, &data));
    FindClose(search);
    return found;
}

class OneFileSetup : public Scenario {
protected:
    void SetUp() override {
        Scenario::SetUp();
        CreateDirectoryW(kDownloads, nullptr);
    }

    // Packs a staging folder with the packer as a release engineer runs it.
    void PackWithThePacker(const std::wstring& staging, const std::wstring& output) {
        const std::wstring cmd = Quote(BuildDir() + L"\\glt-pack.exe") + L" --stub " +
                                 Quote(BuildDir() + L"\\glt-stub.exe") + L" " + Quote(staging) + L" " + Quote(output);
        const RunResult run = RunAndWait(cmd, 120000);
        ASSERT_TRUE(run.finished);
        ASSERT_EQ(run.exitCode, 0u) << Narrow(cmd);
    }
    // Packs without the packer's check, for payloads the check would refuse.
    void PackUnchecked(const std::wstring& staging, const std::wstring& output) {
        PackReport report;
        ASSERT_TRUE(PackFolder({staging, BuildDir() + L"\\glt-stub.exe", output, 0}, report)) << report.error;
    }

    // Started as a download is: from its folder, every box of every process answered in turn.
    SetupRun RunOneFile(const std::wstring& file, const std::wstring& args, std::vector<int> answers = {}) {
        SetupRun run;
        MessageBoxAnswerer answerer(0, std::move(answers));
        ChildProcess process;
        const std::wstring cmd = Quote(file) + (args.empty() ? L"" : L" " + args);
        if (!process.Start(cmd, kDownloads)) {
            ADD_FAILURE() << "could not start " << Narrow(cmd);
            return run;
        }
        ExpectBuildArchitecture(process.handle(), cmd);
        run.finished = process.Wait(120000);
        EXPECT_TRUE(run.finished) << Narrow(cmd) << " did not end";
        run.exitCode = process.ExitCode();
        run.boxes = answerer.Boxes();
        return run;
    }

    const std::wstring m_file = std::wstring(kDownloads) + L"\\Glintora7-Setup.exe";
};

TEST_F(OneFileSetup, InstallsWhatThePayloadFolderInstallsAndLeavesNothingInTemp) {
    MakePayload(kPayload);
    ASSERT_NO_FATAL_FAILURE(PackWithThePacker(kPayload, m_file));
    // Settings carried beside the download reach the installation only through "sfxname".
    ASSERT_TRUE(WriteText(std::wstring(kDownloads) + L"\\Glintr7.ini", "[Capture]\r\nDelay=3\r\n"));

    const SetupRun run = RunOneFile(m_file, L"-s");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.boxes.empty());
    ASSERT_TRUE(WaitForProductEvent(L"regonly"));
    const std::wstring dir = DefaultFolder();
    EXPECT_EQ(ReadFileBytes(dir + L"\\Glintr7.ini"), "[Capture]\r\nDelay=3\r\n");
    EXPECT_TRUE(PrivateFolders().empty());
    const MachineSnapshot fromOneFile = TakeSnapshot(dir);

    // The same payload installed from its folder, as the archive would have started it.
    // The settings file is the user's: the uninstallation leaves it, and the folder with it.
    ASSERT_EQ(RunUninstaller(dir, L"-s").exitCode, 0u);
    ASSERT_TRUE(WaitForTemporaryCopiesToEnd(30000));
    ASSERT_FALSE(Exists(dir + L"\\Glintr7.exe"));
    _wputenv((L"sfxname=" + m_file).c_str());
    const SetupRun fromFolder = RunSetup(kPayload, L"-s");
    _wputenv(L"sfxname=");
    ASSERT_EQ(fromFolder.exitCode, 0u);
    // The product's own registration, which the setup does not wait for, a second time.
    auto registrations = [&] {
        const auto events = ProductEvents();
        return std::count_if(events.begin(), events.end(),
                             [](const std::wstring& e) { return e.rfind(L"regonly", 0) == 0; });
    };
    ASSERT_TRUE(WaitUntil([&] { return registrations() == 2; }, 15000));
    const MachineSnapshot fromPayload = TakeSnapshot(dir);
    EXPECT_TRUE(fromOneFile == fromPayload) << Describe(fromOneFile) << "\n  from the folder " << Describe(fromPayload);
}

TEST_F(OneFileSetup, TheSetupsExitCodeComesBack) {
    // A damaged payload (no payload log) under "-nomsg": 1, no box anywhere.
    const std::wstring damaged = L"C:\\Damaged payload";
    MakePayload(damaged);
    ASSERT_TRUE(DeleteFileW((damaged + L"\\GltUnInst.log").c_str()));
    const std::wstring damagedFile = std::wstring(kDownloads) + L"\\Damaged-Setup.exe";
    ASSERT_NO_FATAL_FAILURE(PackUnchecked(damaged, damagedFile));
    const SetupRun quiet = RunOneFile(damagedFile, L"-s -nomsg");
    EXPECT_EQ(quiet.exitCode, 1u);
    EXPECT_TRUE(quiet.boxes.empty());

    // A declined question: the same version again, answered "Non".
    MakePayload(kPayload);
    ASSERT_NO_FATAL_FAILURE(PackWithThePacker(kPayload, m_file));
    ASSERT_EQ(RunOneFile(m_file, L"-s").exitCode, 0u);
    ASSERT_TRUE(WaitForProductEvent(L"regonly"));
    const SetupRun declined = RunOneFile(m_file, L"", {IDNO});
    EXPECT_EQ(declined.exitCode, 1602u);
    ASSERT_EQ(declined.boxes.size(), 1u);
    EXPECT_EQ(Narrow(declined.boxes[0].text), Narrow(kSameVersionText));
    EXPECT_TRUE(PrivateFolders().empty());
}

TEST_F(OneFileSetup, ACutOrChangedFileSaysSoAndWritesNothing) {
    MakePayload(kPayload);
    ASSERT_NO_FATAL_FAILURE(PackWithThePacker(kPayload, m_file));
    const std::string whole = ReadFileBytes(m_file);
    ASSERT_FALSE(whole.empty());
    std::string flipped = whole;
    flipped[whole.size() * 3 / 4] ^= 0x10;
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {{"cut short", whole.substr(0, whole.size() - 5000)}, {"one byte changed", flipped}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteText(m_file, c.bytes));
        const SetupRun quiet = RunOneFile(m_file, L"-s");
        EXPECT_EQ(quiet.exitCode, 1620u);
        EXPECT_TRUE(quiet.boxes.empty());
        const SetupRun shown = RunOneFile(m_file, L"", {IDOK});
        EXPECT_EQ(shown.exitCode, 1620u);
        ASSERT_EQ(shown.boxes.size(), 1u);
        EXPECT_EQ(Narrow(shown.boxes[0].caption), Narrow(kOneFileCaption));
        EXPECT_EQ(Narrow(shown.boxes[0].text), Narrow(kOneFileDamagedText));
        EXPECT_TRUE(PrivateFolders().empty());
        EXPECT_FALSE(Exists(DefaultFolder()));
    }
}

// The archive's index is rewritten with valid checksums and one entry that climbs out of the
// private folder: the stub refuses the whole file and writes nothing, there or anywhere.
TEST_F(OneFileSetup, AnEntryThatClimbsOutIsRefused) {
    MakePayload(kPayload);
    ASSERT_NO_FATAL_FAILURE(PackUnchecked(kPayload, m_file));
    const std::string whole = ReadFileBytes(m_file);
    const auto hostile = glt::pack_test::WithLastEntryPath(std::vector<uint8_t>(whole.begin(), whole.end()),
                                                           "..\\..\\..\\..\\..\\..\\Windows\\glt-planted.dll");
    ASSERT_FALSE(hostile.empty());
    ASSERT_TRUE(WriteText(m_file, std::string(hostile.begin(), hostile.end())));

    const SetupRun run = RunOneFile(m_file, L"-s");
    EXPECT_EQ(run.exitCode, 1620u);
    EXPECT_FALSE(Exists(L"C:\\Windows\\glt-planted.dll"));
    EXPECT_TRUE(PrivateFolders().empty());
    EXPECT_FALSE(Exists(DefaultFolder()));
}

// Signed after packing with a throw-away certificate, as a release engineer signs: the
// signature goes after the archive, and the file still unpacks and installs.
TEST_F(OneFileSetup, ASignedFileUnpacksAndInstalls) {
    MakePayload(kPayload);
    const std::wstring unsigned_ = std::wstring(kDownloads) + L"\\unsigned.exe";
    ASSERT_NO_FATAL_FAILURE(PackWithThePacker(kPayload, unsigned_));
    ASSERT_TRUE(SignOnTheHost(unsigned_, m_file)) << "openssl and osslsigncode on the host";
    const std::string signedBytes = ReadFileBytes(m_file);
    ASSERT_GT(signedBytes.size(), ReadFileBytes(unsigned_).size());
    // The certificate table of the signed image is filled in.
    const auto* image = reinterpret_cast<const uint8_t*>(signedBytes.data());
    const uint32_t pe = *reinterpret_cast<const uint32_t*>(image + 0x3C);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + pe);
    EXPECT_NE(nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_SECURITY].Size, 0u);

    const SetupRun run = RunOneFile(m_file, L"-s");
    EXPECT_EQ(run.exitCode, 0u);
    ASSERT_TRUE(WaitForProductEvent(L"regonly"));
    ExpectInstalledFiles(DefaultFolder(), kPayload, "7.1.2.3");
    EXPECT_TRUE(PrivateFolders().empty());
}

// What a watcher saw of the stub's progress window.
struct ProgressSeen {
    bool shown = false;
    std::wstring caption;
    std::vector<std::wstring> texts;  // its text lines, in window order
    bool barMoved = false;
};

// Watches, every 10 ms, for the stub's progress window while a run lasts.
class ProgressWatcher {
public:
    ProgressWatcher() : m_thread([this] { Loop(); }) {}
    ~ProgressWatcher() {
        m_stop = true;
        m_thread.join();
    }
    ProgressSeen Seen() {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }

private:
    void Loop() {
        while (!m_stop) {
            const HWND window = FindWindowW(L"GltOneFileSetupProgress", nullptr);
            if (window != nullptr && IsWindowVisible(window)) {
                ProgressSeen now;
                now.shown = true;
                now.caption = WindowText(window);
                for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
                    if (ClassName(child) == L"msctls_progress32")
                        now.barMoved = SendMessageW(child, PBM_GETPOS, 0, 0) > 0;
                    else
                        now.texts.push_back(WindowText(child));
                }
                std::lock_guard lock(m_mutex);
                now.barMoved = now.barMoved || m_seen.barMoved;
                // The file shown is the latest one; an empty name at the start is not kept.
                if (!m_seen.shown || (now.texts.size() > 1 && !now.texts[1].empty())) m_seen = now;
                m_seen.barMoved = now.barMoved;
            }
            Sleep(10);
        }
    }

    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    ProgressSeen m_seen;
    std::thread m_thread;
};

// A payload that takes the stub well over half a second to unpack: 32 MB of noise, which LZMA
// decodes slowest. With "-s" nothing shows; without, the French progress window does, before the
// wizard.
TEST_F(OneFileSetup, ALongUnpackingShowsItsProgressUnlessSilent) {
    MakePayload(kPayload);
    std::string noise(32u << 20, '\0');
    std::mt19937 random(11);
    for (char& c : noise) c = static_cast<char>(random());
    ASSERT_TRUE(WriteText(std::wstring(kPayload) + L"\\noise.dat", noise));
    ASSERT_NO_FATAL_FAILURE(PackUnchecked(kPayload, m_file));

    {
        ProgressWatcher watcher;
        const SetupRun quiet = RunOneFile(m_file, L"-s");
        EXPECT_EQ(quiet.exitCode, 0u);
        EXPECT_FALSE(watcher.Seen().shown) << "a window showed under -s";
    }
    ASSERT_TRUE(WaitForProductEvent(L"regonly"));

    ProgressWatcher watcher;
    // "Oui" to the same-version question, then "Oui" to the wizard's cancel question.
    MessageBoxAnswerer boxes(0, {IDYES, IDYES});
    ChildProcess process;
    ASSERT_TRUE(process.Start(Quote(m_file), kDownloads));
    HWND wizard = nullptr;
    // The same version is installed: its question first, then the wizard.
    ASSERT_TRUE(WaitUntil([&] { return (wizard = FindWizard(0)) != nullptr; }, 60000));
    const ProgressSeen seen = watcher.Seen();
    ASSERT_TRUE(seen.shown) << "no progress window before the wizard";
    EXPECT_EQ(Narrow(seen.caption), Narrow(kOneFileCaption));
    ASSERT_EQ(seen.texts.size(), 2u);
    EXPECT_EQ(Narrow(seen.texts[0]), "Pr\u00e9paration de l'installation\u2026");
    EXPECT_FALSE(seen.texts[1].empty()) << "no file named";
    EXPECT_TRUE(seen.barMoved);
    PostMessageW(GetDlgItem(wizard, IDCANCEL), BM_CLICK, 0, 0);
    ASSERT_TRUE(process.Wait(60000));
    EXPECT_EQ(process.ExitCode(), 1602u);
    EXPECT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_TRUE(PrivateFolders().empty());
}

}  // namespace
