#pragma once

#include <filesystem>
#include <string>

// A fresh, empty folder that stands in for the per-user data root while it lives: XDG_CONFIG_HOME (and
// APPDATA) point into it, so GetDataFilePath() lands in Root()/Nudgekit. Restores the old values after.
class TTempDataFolder {
public:
    TTempDataFolder();
    ~TTempDataFolder();
    TTempDataFolder(const TTempDataFolder&) = delete;
    TTempDataFolder& operator=(const TTempDataFolder&) = delete;

    const std::filesystem::path& Root() const { return RootPath; }
    std::filesystem::path DataFolder() const { return RootPath / "Nudgekit"; }
    std::filesystem::path DataFile(const std::string& FileName) const { return DataFolder() / FileName; }

    // Writes Bytes to the data file FileName, creating the data folder.
    void WriteDataFile(const std::string& FileName, const std::string& Bytes) const;
    // The whole content of the data file FileName; empty when it does not exist.
    std::string ReadDataFile(const std::string& FileName) const;

private:
    std::filesystem::path RootPath;
    std::string OldConfigHome;
    bool HadConfigHome;
    std::string OldAppData;
    bool HadAppData;
};
