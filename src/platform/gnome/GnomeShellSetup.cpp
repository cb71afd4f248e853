#include "platform/gnome/GnomeShellSetup.h"

#include "platform/gnome/GnomeShellBus.h"
#include "platform/gnome/GnomeShellTexts.h"
#include "platform/posix/XdgBaseFolder.h"

#include <nlohmann/json.hpp>

#include <sdbus-c++/sdbus-c++.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

const std::string ShellName = "org.gnome.Shell";
const std::string ShellPath = "/org/gnome/Shell";
const std::string ExtensionsInterface = "org.gnome.Shell.Extensions";
constexpr auto CallTimeout = 5s;

// GNOME's extension states (the same numbers from 43 on).
constexpr double StateEnabled = 1, StateError = 3, StateOutOfDate = 4;

// The two forms of the extension: GNOME 45 moved extensions to ES modules.
const char* FormFor(int ShellMajor) {
    return ShellMajor >= 45 ? "modules" : "legacy";
}

struct TShell {
    std::unique_ptr<sdbus::IConnection> Connection;
    std::unique_ptr<sdbus::IProxy> Proxy;
};

// The session bus and GNOME Shell on it, or nothing.
bool ConnectShell(TShell& Shell) {
    Shell.Connection = sdbus::createSessionBusConnection();
    auto Bus = sdbus::createProxy(*Shell.Connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
    bool HasOwner = false;
    Bus->callMethod("NameHasOwner")
        .onInterface("org.freedesktop.DBus")
        .withTimeout(CallTimeout)
        .withArguments(ShellName)
        .storeResultsTo(HasOwner);
    if (!HasOwner)
        return false;
    Shell.Proxy = sdbus::createProxy(*Shell.Connection, ShellName, ShellPath);
    return true;
}

TGnomeExtensionState StateOf(sdbus::IProxy& Shell) {
    std::map<std::string, sdbus::Variant> Info;
    Shell.callMethod("GetExtensionInfo")
        .onInterface(ExtensionsInterface)
        .withTimeout(CallTimeout)
        .withArguments(std::string(GnomeShellBus::ExtensionUuid))
        .storeResultsTo(Info);
    const auto Number = [&](const char* Key) {
        const auto Found = Info.find(Key);
        return Found != Info.end() && Found->second.containsValueOfType<double>()
                   ? Found->second.get<double>()
                   : 0.0;
    };
    if (Info.empty())
        return gsMissing;
    const double State = Number("state");
    if (State == StateOutOfDate || Number("version") < GnomeShellBus::RequiredVersion)
        return gsTooOld;
    if (State == StateError)
        return gsFailed;
    return State == StateEnabled ? gsActive : gsDisabled;
}

// 43 for "43.9".
int ShellMajorOf(sdbus::IProxy& Shell) {
    sdbus::Variant Version;
    Shell.callMethod("Get")
        .onInterface("org.freedesktop.DBus.Properties")
        .withTimeout(CallTimeout)
        .withArguments(ShellName, std::string("ShellVersion"))
        .storeResultsTo(Version);
    return std::atoi(Version.get<std::string>().c_str());
}

} // namespace

TGnomeShellProbe ProbeGnomeShell() {
    TGnomeShellProbe Probe;
    try {
        TShell Shell;
        if (!ConnectShell(Shell))
            return Probe;
        Probe.ShellMajorVersion = ShellMajorOf(*Shell.Proxy);
        Probe.State = StateOf(*Shell.Proxy);
    } catch (const sdbus::Error&) {
        // A shell that does not answer at all is no route to windows; one that tells its version but not its
        // extensions cannot run ours.
        if (Probe.ShellMajorVersion == 0)
            Probe.State = gsNoGnomeShell;
        else
            Probe.State = gsFailed;
    }
    return Probe;
}

std::string GnomeExtensionStateText(TGnomeExtensionState State) {
    switch (State) {
    case gsMissing:
        return GnomeShellTexts::ExtensionMissing;
    case gsDisabled:
        return GnomeShellTexts::ExtensionDisabled;
    case gsTooOld:
        return GnomeShellTexts::ExtensionTooOld;
    case gsFailed:
        return GnomeShellTexts::ExtensionFailed;
    case gsNoGnomeShell:
    case gsActive:
        break;
    }
    return {};
}

fs::path FindGnomeExtensionFiles(const fs::path& ProgramFolder, int ShellMajor) {
    const fs::path Form = fs::path(FormFor(ShellMajor)) / GnomeShellBus::ExtensionUuid;
    std::vector<fs::path> Candidates{ProgramFolder / ".." / "share" / "nudgekit" / "gnome-shell" / Form};
    for (fs::path Folder = ProgramFolder; Candidates.size() < 4; Folder = Folder.parent_path()) {
        Candidates.push_back(Folder / "gnome-shell" / Form);
        if (Folder == Folder.parent_path())
            break;
    }
    std::error_code Error;
    for (const auto& Candidate : Candidates)
        if (fs::is_regular_file(Candidate / "metadata.json", Error))
            return Candidate.lexically_normal();
    return {};
}

std::vector<int> GnomeExtensionShellVersions(const fs::path& Files) {
    std::vector<int> Versions;
    try {
        std::ifstream File(Files / "metadata.json");
        const auto Metadata = nlohmann::json::parse(File);
        for (const auto& Version : Metadata.at("shell-version"))
            Versions.push_back(std::atoi(Version.get<std::string>().c_str()));
    } catch (const std::exception&) {
        return {};
    }
    return Versions;
}

fs::path UserGnomeExtensionsFolder() {
    const auto DataHome = XdgBaseFolder("XDG_DATA_HOME", ".local/share");
    if (!DataHome)
        throw std::runtime_error("Nudgekit's GNOME Shell extension cannot be installed, because the "
                                 "environment variable HOME is not set. Set it to your home folder and start "
                                 "Nudgekit again.");
    return fs::path(*DataHome) / "gnome-shell" / "extensions";
}

TGnomeSetUpResult InstallGnomeExtension(const fs::path& ProgramFolder, int ShellMajor) {
    const auto Files = FindGnomeExtensionFiles(ProgramFolder, ShellMajor);
    const auto Versions = Files.empty() ? std::vector<int>() : GnomeExtensionShellVersions(Files);
    if (Versions.empty())
        return {soNoFiles, GnomeShellTexts::SetUpNoCopy};
    const int Newest = *std::max_element(Versions.begin(), Versions.end());
    if (ShellMajor > Newest)
        return {soGnomeTooNew, GnomeShellTexts::SetUpGnomeTooNew(ShellMajor, Newest)};
    const auto Target = UserGnomeExtensionsFolder() / GnomeShellBus::ExtensionUuid;
    std::error_code Error;
    fs::remove_all(Target, Error);
    fs::create_directories(Target, Error);
    if (!Error)
        fs::copy(Files, Target, fs::copy_options::recursive | fs::copy_options::overwrite_existing, Error);
    if (Error)
        throw std::runtime_error("Nudgekit's GNOME Shell extension cannot be installed in " +
                                 Target.string() + ": " + Error.message() + ".");
    // A running shell on Wayland does not look for new extensions, nor reload one it knows.
    return {soNeedsNewLogin, GnomeShellTexts::SetUpNeedsNewLogin};
}

TGnomeSetUpResult SetUpGnomeSupport(const fs::path& ProgramFolder) {
    TShell Shell;
    TGnomeExtensionState State = gsNoGnomeShell;
    int Major = 0;
    try {
        if (ConnectShell(Shell)) {
            Major = ShellMajorOf(*Shell.Proxy);
            State = StateOf(*Shell.Proxy);
        }
    } catch (const sdbus::Error&) {
        return {soNotEnabled, GnomeShellTexts::SetUpNotEnabled};
    }
    if (State == gsActive)
        return {soEnabled, GnomeShellTexts::SetUpEnabled};
    if (State == gsNoGnomeShell)
        return {soNotEnabled, GnomeShellTexts::SetUpNotEnabled};

    if (State != gsDisabled)
        return InstallGnomeExtension(ProgramFolder, Major);

    try {
        bool Enabled = false;
        Shell.Proxy->callMethod("EnableExtension")
            .onInterface(ExtensionsInterface)
            .withTimeout(CallTimeout)
            .withArguments(std::string(GnomeShellBus::ExtensionUuid))
            .storeResultsTo(Enabled);
        // GNOME answers yes even when the user has turned all extensions off; the state tells.
        if (Enabled && StateOf(*Shell.Proxy) == gsActive)
            return {soEnabled, GnomeShellTexts::SetUpEnabled};
    } catch (const sdbus::Error&) {
    }
    return {soNotEnabled, GnomeShellTexts::SetUpNotEnabled};
}
