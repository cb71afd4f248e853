#include "common/WholeFile.h"

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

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

} // namespace

std::optional<std::string> ReadWholeFile(const std::string& Path, std::size_t MaxBytes) {
    TFileDescriptor File(::open(Path.c_str(), O_RDONLY | O_CLOEXEC));
    if (File.Get() < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return std::nullopt;
        throw std::runtime_error(OpenFileErrorMessage(Path, Reason(errno)));
    }
    struct stat Status;
    if (::fstat(File.Get(), &Status) != 0)
        throw std::runtime_error(OpenFileErrorMessage(Path, Reason(errno)));
    if (S_ISDIR(Status.st_mode))
        throw std::runtime_error(OpenFileErrorMessage(Path, Reason(EISDIR)));

    // The size is only a hint (special files report 0), so the bound is applied to what is actually read.
    std::string Content;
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
    return Content;
}

void WriteWholeFileAtomically(const std::string& Path, std::string_view Bytes) {
    const std::string Folder = FolderOfPath(Path);
    if (!Folder.empty())
        CreateFolders(Folder);

    const std::string FileName = Path.substr(Folder.size());
    std::string TempPath = Folder + "." + FileName + ".XXXXXX";
    // mkstemp makes the file 0600 and never reuses an existing name.
    TFileDescriptor Temp(::mkstemp(TempPath.data()));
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
