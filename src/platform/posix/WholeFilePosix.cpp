#include "platform/WholeFile.h"

#include <cerrno>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

std::string Reason(int Error) {
    return std::generic_category().message(Error);
}

class TFileDescriptor {
public:
    explicit TFileDescriptor(int Fd) : Fd(Fd) {}
    ~TFileDescriptor() {
        if (Fd >= 0)
            ::close(Fd);
    }
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;

    int Get() const { return Fd; }
    // Closes now so that a failing close (a late write error on some file systems) can be reported.
    int Close() {
        const int Result = ::close(Fd);
        Fd = -1;
        return Result;
    }

private:
    int Fd;
};

bool IsFolder(const std::string& Path) {
    struct stat Status;
    return ::stat(Path.c_str(), &Status) == 0 && S_ISDIR(Status.st_mode);
}

// Makes Folder (which ends in "/") and every missing parent, each private to the user.
void CreateFolders(const std::string& Folder) {
    for (std::size_t End = Folder.find('/', 1); End != std::string::npos; End = Folder.find('/', End + 1)) {
        const std::string Prefix = Folder.substr(0, End);
        if (Prefix.empty() || Prefix.back() == '/' || IsFolder(Prefix))
            continue;
        if (::mkdir(Prefix.c_str(), 0700) != 0 && !IsFolder(Prefix))
            throw std::runtime_error(CreateFolderErrorMessage(Folder));
    }
}

// A data folder made by an older version, or by hand, may be open to others; the files in it hold service
// credentials. Only a folder of ours can be changed, and a failure leaves things as they were.
void MakePrivate(const std::string& Folder) {
    struct stat Status;
    if (::stat(Folder.c_str(), &Status) == 0 && S_ISDIR(Status.st_mode) && Status.st_uid == ::geteuid() &&
        (Status.st_mode & 077) != 0)
        ::chmod(Folder.c_str(), 0700);
}

// A save cut short by a crash or a power cut leaves its temporary file behind; the next save of the same
// file clears them. Their names are the file's own name between "." and "." plus six characters of mkostemp.
void RemoveLeftoverTemporaryFiles(const std::string& Folder, const std::string& FileName) {
    DIR* Listing = ::opendir(Folder.empty() ? "." : Folder.c_str());
    if (!Listing)
        return;
    const std::string Prefix = "." + FileName + ".";
    std::vector<std::string> Leftovers;
    while (const dirent* Entry = ::readdir(Listing)) {
        const std::string_view Name = Entry->d_name;
        if (Name.size() == Prefix.size() + 6 && Name.starts_with(Prefix))
            Leftovers.emplace_back(Name);
    }
    ::closedir(Listing);
    for (const std::string& Name : Leftovers) {
        const std::string LeftoverPath = Folder + Name;
        struct stat Status;
        if (::lstat(LeftoverPath.c_str(), &Status) == 0 && S_ISREG(Status.st_mode))
            ::unlink(LeftoverPath.c_str());
    }
}

// Writes every byte, or returns the error number of the first failure.
int WriteAll(int Fd, std::string_view Bytes) {
    while (!Bytes.empty()) {
        const ssize_t Written = ::write(Fd, Bytes.data(), Bytes.size());
        if (Written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        Bytes.remove_prefix(static_cast<std::size_t>(Written));
    }
    return 0;
}

// Only regular files are read: a folder, FIFO, socket or device is refused by name, and so is a file that is
// already too big.
void CheckReadable(const std::string& Path, const struct stat& Status, std::size_t MaxBytes) {
    if (S_ISDIR(Status.st_mode))
        throw std::runtime_error(OpenFileErrorMessage(Path, Reason(EISDIR)));
    if (!S_ISREG(Status.st_mode))
        throw std::runtime_error(OpenFileErrorMessage(Path, NotRegularFileReason));
    if (static_cast<std::uintmax_t>(Status.st_size) > MaxBytes)
        throw std::runtime_error(OpenFileErrorMessage(Path, Reason(EFBIG)));
}

} // namespace

std::optional<std::string> ReadWholeFile(const std::string& Path, std::size_t MaxBytes) {
    // Looked at before opening: opening a FIFO waits for a writer, and opening a device can have effects
    // of its own. O_NONBLOCK covers the moment in which the name could be swapped for one of those.
    struct stat Before;
    if (::stat(Path.c_str(), &Before) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return std::nullopt;
        throw std::runtime_error(OpenFileErrorMessage(Path, Reason(errno)));
    }
    CheckReadable(Path, Before, MaxBytes);
    TFileDescriptor File(::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (File.Get() < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return std::nullopt;
        throw std::runtime_error(OpenFileErrorMessage(Path, Reason(errno)));
    }
    struct stat Status;
    if (::fstat(File.Get(), &Status) != 0)
        throw std::runtime_error(OpenFileErrorMessage(Path, Reason(errno)));
    CheckReadable(Path, Status, MaxBytes);

    // The size is only a hint (the file may grow while it is read), so the bound is applied to what is
    // actually read.
    std::string Content;
    Content.reserve(static_cast<std::size_t>(Status.st_size));
    char Buffer[64 * 1024];
    for (;;) {
        const ssize_t Count = ::read(File.Get(), Buffer, sizeof Buffer);
        if (Count < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error(OpenFileErrorMessage(Path, Reason(errno)));
        }
        if (Count == 0)
            break;
        if (Content.size() + static_cast<std::size_t>(Count) > MaxBytes)
            throw std::runtime_error(OpenFileErrorMessage(Path, Reason(EFBIG)));
        Content.append(Buffer, static_cast<std::size_t>(Count));
    }

    // Someone writing the file in place (an editor that does not replace it whole) can leave a mix of old
    // and new bytes; reading it again later gives the finished file.
    struct stat After;
    if (::fstat(File.Get(), &After) != 0 || After.st_size != static_cast<off_t>(Content.size()) ||
        After.st_mtim.tv_sec != Status.st_mtim.tv_sec || After.st_mtim.tv_nsec != Status.st_mtim.tv_nsec)
        throw std::runtime_error(OpenFileErrorMessage(Path, ChangedWhileReadReason));
    return Content;
}

void WriteWholeFileAtomically(const std::string& Path, std::string_view Bytes) {
    const std::string Folder = FolderOfPath(Path);
    if (!Folder.empty()) {
        CreateFolders(Folder);
        MakePrivate(Folder);
    }

    const std::string FileName = Path.substr(Folder.size());
    RemoveLeftoverTemporaryFiles(Folder, FileName);
    std::string TempPath = Folder + "." + FileName + ".XXXXXX";
    // mkostemp makes the file 0600 and never reuses an existing name; close-on-exec from the start, so a
    // program started meanwhile (a browser from the Help menu) never holds the credentials file.
    TFileDescriptor Temp(::mkostemp(TempPath.data(), O_CLOEXEC));
    if (Temp.Get() < 0)
        throw std::runtime_error(CreateFileErrorMessage(Path, Reason(errno)));

    int Error = WriteAll(Temp.Get(), Bytes);
    if (Error == 0 && ::fsync(Temp.Get()) != 0)
        Error = errno;
    if (Temp.Close() != 0 && Error == 0)
        Error = errno;
    if (Error == 0 && ::rename(TempPath.c_str(), Path.c_str()) != 0)
        Error = errno;
    if (Error != 0) {
        ::unlink(TempPath.c_str());
        throw std::runtime_error(CreateFileErrorMessage(Path, Reason(Error)));
    }

    // The rename itself reaches the disk only with the folder's own entry list.
    TFileDescriptor FolderFd(
        ::open(Folder.empty() ? "." : Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (FolderFd.Get() >= 0)
        ::fsync(FolderFd.Get());
}
