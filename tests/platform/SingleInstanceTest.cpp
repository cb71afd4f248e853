#include "platform/SingleInstance.h"

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include <aclapi.h>
#include <process.h>
#define getpid _getpid
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#endif

namespace {

using namespace std::chrono_literals;

// A data folder of this test process's own: other test programs may claim instances at the same time.
class TInstanceFolders {
public:
    TInstanceFolders()
        : Root(std::filesystem::temp_directory_path() /
               ("nudgekit-instance-test-" + std::to_string(getpid()))) {
        std::filesystem::remove_all(Root);
        std::filesystem::create_directories(Root);
    }
    ~TInstanceFolders() {
        std::error_code Ignored;
        std::filesystem::remove_all(Root, Ignored);
    }
    std::string Key(const char* Name) const { return (Root / Name).string(); }

    const std::filesystem::path Root;
};

TEST(SingleInstance, ALaterClaimAsksTheFirstToComeForwardAndGetsNothingOnceAnswered) {
    const TInstanceFolders Folders;
    std::unique_ptr<TSingleInstance> First = TSingleInstance::Claim(Folders.Key("a"));
    ASSERT_NE(First, nullptr);
    std::atomic<int> Knocks = 0;
    First->SetKnockHandler([&](TSingleInstance::TAnswer Answer) {
        ++Knocks;
        // Answered from elsewhere, as the window's thread does.
        std::thread(std::move(Answer)).detach();
    });

    EXPECT_EQ(TSingleInstance::Claim(Folders.Key("a")), nullptr);
    EXPECT_EQ(Knocks, 1);
    EXPECT_EQ(TSingleInstance::Claim(Folders.Key("a")), nullptr);
    EXPECT_EQ(Knocks, 2) << "the first keeps listening after a knock";

    // Another data folder is another instance.
    std::unique_ptr<TSingleInstance> Other = TSingleInstance::Claim(Folders.Key("b"));
    EXPECT_NE(Other, nullptr);

    // Once the first is gone, the next start is the first again.
    First.reset();
    EXPECT_NE(TSingleInstance::Claim(Folders.Key("a")), nullptr);
    EXPECT_EQ(Knocks, 2);
}

// A first copy that is stuck (its window thread never answers) or drops every knock: the later start gives
// up after the deadline with the message, instead of waiting for ever or ending without a word.
TEST(SingleInstance, ALaterClaimThatGetsNoAnswerRaisesThatTheFirstDoesNotRespond) {
    const TInstanceFolders Folders;
    std::unique_ptr<TSingleInstance> First = TSingleInstance::Claim(Folders.Key("a"));
    ASSERT_NE(First, nullptr);
    std::vector<TSingleInstance::TAnswer> Held;
    std::mutex HeldLock;
    const std::function<void(TSingleInstance::TAnswer)> Handlers[] = {
        [&](TSingleInstance::TAnswer Answer) {
            const std::lock_guard Guard(HeldLock);
            Held.push_back(std::move(Answer));
        },
        [](TSingleInstance::TAnswer) {},
    };
    for (const auto& Handler : Handlers) {
        First->SetKnockHandler(Handler);
        const auto Start = std::chrono::steady_clock::now();
        try {
            TSingleInstance::Claim(Folders.Key("a"));
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& Error) {
            EXPECT_THAT(Error.what(),
                        testing::StartsWith("Nudgekit is already running, but it does not respond. "));
        }
        const auto Took = std::chrono::steady_clock::now() - Start;
        EXPECT_GE(Took, TSingleInstance::AnswerDeadline - 100ms);
        EXPECT_LT(Took, TSingleInstance::AnswerDeadline + 3s);
    }
    First->SetKnockHandler({});
}

#ifdef _WIN32

// The pipe lets in the user's own account and nobody else: no entry for Everyone, Administrators or the
// system, nothing inherited.
TEST(SingleInstance, OnlyTheUsersOwnAccountMayOpenThePipe) {
    const TInstanceFolders Folders;
    const std::string Key = Folders.Key("a");
    std::unique_ptr<TSingleInstance> First = TSingleInstance::Claim(Key);
    ASSERT_NE(First, nullptr);

    DWORD Session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &Session);
    const std::string Name = TSingleInstance::InstanceName(Key);
    const std::wstring Pipe =
        L"\\\\.\\pipe\\" + std::wstring(Name.begin(), Name.end()) + L"-" + std::to_wstring(Session);
    const HANDLE File = CreateFileW(Pipe.c_str(), READ_CONTROL, 0, nullptr, OPEN_EXISTING,
                                    SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
    ASSERT_NE(File, INVALID_HANDLE_VALUE) << GetLastError();
    PACL Dacl = nullptr;
    PSECURITY_DESCRIPTOR Descriptor = nullptr;
    ASSERT_EQ(GetSecurityInfo(File, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &Dacl,
                              nullptr, &Descriptor),
              ERROR_SUCCESS);
    CloseHandle(File);

    HANDLE Token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &Token));
    BYTE UserBuffer[256];
    DWORD Size = 0;
    ASSERT_TRUE(GetTokenInformation(Token, TokenUser, UserBuffer, sizeof UserBuffer, &Size));
    CloseHandle(Token);
    const PSID User = reinterpret_cast<TOKEN_USER*>(UserBuffer)->User.Sid;

    ASSERT_NE(Dacl, nullptr) << "a missing DACL lets everybody in";
    ASSERT_EQ(Dacl->AceCount, 1);
    ACE_HEADER* Entry = nullptr;
    ASSERT_TRUE(GetAce(Dacl, 0, reinterpret_cast<void**>(&Entry)));
    EXPECT_EQ(Entry->AceType, ACCESS_ALLOWED_ACE_TYPE);
    EXPECT_TRUE(EqualSid(&reinterpret_cast<ACCESS_ALLOWED_ACE*>(Entry)->SidStart, User));
    SECURITY_DESCRIPTOR_CONTROL Control = 0;
    DWORD Revision = 0;
    ASSERT_TRUE(GetSecurityDescriptorControl(Descriptor, &Control, &Revision));
    EXPECT_TRUE(Control & SE_DACL_PROTECTED);
    LocalFree(Descriptor);
}

#else

// Whatever someone else put where the lock goes is refused with a sentence: never followed, never waited on,
// and never a silent run without the lock.
TEST(SingleInstance, ALockThatOthersCouldTakeIsRefusedAndNothingIsMadeElsewhere) {
    const TInstanceFolders Folders;
    const std::filesystem::path Planted = Folders.Root / "planted";
    struct TCase {
        const char* Name;
        std::function<void(const std::filesystem::path& Folder)> Prepare;
    };
    const TCase Cases[] = {
        {"a link to a file of someone else's choice",
         [&](const std::filesystem::path& Folder) {
             std::filesystem::create_symlink(Planted, Folder / "instance-here.lock");
         }},
        {"a FIFO",
         [](const std::filesystem::path& Folder) { mkfifo((Folder / "instance-here.lock").c_str(), 0600); }},
        {"a folder",
         [](const std::filesystem::path& Folder) {
             std::filesystem::create_directory(Folder / "instance-here.lock");
         }},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const std::filesystem::path Folder = Folders.Root / Case.Name;
        std::filesystem::create_directories(Folder);
        Case.Prepare(Folder);
        try {
            TSingleInstance::Claim(Folder.string(), "here");
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& Error) {
            EXPECT_THAT(Error.what(),
                        testing::StartsWith("Nudgekit cannot make sure that it runs only once: "));
            EXPECT_THAT(Error.what(), testing::HasSubstr(Folder.string()));
        }
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(Planted)));
    }
}

// Whoever else can write in the data folder could take the lock first or stand in for the socket.
TEST(SingleInstance, ADataFolderOfAnotherUserIsRefusedAndLeftAlone) {
    if (geteuid() != 0)
        GTEST_SKIP() << "Only root can give a folder to another user.";
    const TInstanceFolders Folders;
    const std::filesystem::path Folder = Folders.Root / "of another user";
    std::filesystem::create_directories(Folder);
    ASSERT_EQ(chown(Folder.c_str(), 65534, 65534), 0);
    try {
        TSingleInstance::Claim(Folder.string());
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& Error) {
        EXPECT_THAT(Error.what(), testing::StartsWith("Nudgekit cannot make sure that it runs only once: "));
        EXPECT_THAT(Error.what(),
                    testing::HasSubstr("the folder \"" + Folder.string() + "\" belongs to another user"));
    }
    EXPECT_TRUE(std::filesystem::is_empty(Folder));
}

TEST(SingleInstance, MakesTheDataFolderPrivateAndTheLockAndSocketInIt) {
    const TInstanceFolders Folders;
    const std::filesystem::path Folder = Folders.Root / "open to others";
    std::filesystem::create_directories(Folder);
    chmod(Folder.c_str(), 0755);
    std::unique_ptr<TSingleInstance> First = TSingleInstance::Claim(Folder.string(), "here");
    ASSERT_NE(First, nullptr);
    EXPECT_EQ(First->Problem(), "");
    struct stat Status {};
    ASSERT_EQ(stat(Folder.c_str(), &Status), 0);
    EXPECT_EQ(Status.st_mode & 0777, 0700u);
    EXPECT_TRUE(std::filesystem::is_regular_file(Folder / "instance-here.lock"));
    EXPECT_TRUE(std::filesystem::is_socket(Folder / "instance-here.socket"));

    // A missing folder is made the same way; one too deep for a socket's address still works.
    const std::filesystem::path Deep =
        Folders.Root / std::string(60, 'd') / std::string(60, 'e') / "Nudgekit";
    std::unique_ptr<TSingleInstance> Other = TSingleInstance::Claim(Deep.string());
    ASSERT_NE(Other, nullptr);
    ASSERT_EQ(stat(Deep.c_str(), &Status), 0);
    EXPECT_EQ(Status.st_mode & 0777, 0700u);
    Other->SetKnockHandler([](TSingleInstance::TAnswer Answer) { Answer(); });
    EXPECT_EQ(TSingleInstance::Claim(Deep.string()), nullptr);
    Other->SetKnockHandler({});
}

// A home folder shared by two computers: the copy on the other one holds its lock there and left a socket
// that cannot be reached from here. Neither is taken for a copy here that does not respond.
TEST(SingleInstance, ACopyOnAnotherComputerIsNeverTakenForOneThatDoesNotRespond) {
    const TInstanceFolders Folders;
    const std::string Folder = Folders.Key("shared home");
    // Its window would never answer a knock.
    std::unique_ptr<TSingleInstance> Elsewhere = TSingleInstance::Claim(Folder, "elsewhere");
    ASSERT_NE(Elsewhere, nullptr);
    // And the names a copy that does not tell computers apart would use: a held lock, a dead socket.
    const int Lock = open((Folders.Root / "shared home" / "instance.lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(flock(Lock, LOCK_EX | LOCK_NB), 0);
    const int Dead = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    const std::string SocketPath = (Folders.Root / "shared home" / "instance.socket").string();
    ASSERT_LT(SocketPath.size(), sizeof Address.sun_path);
    std::memcpy(Address.sun_path, SocketPath.c_str(), SocketPath.size() + 1);
    ASSERT_EQ(bind(Dead, reinterpret_cast<const sockaddr*>(&Address), sizeof Address), 0);
    close(Dead);

    const auto Started = std::chrono::steady_clock::now();
    std::unique_ptr<TSingleInstance> Here = TSingleInstance::Claim(Folder, "here");
    ASSERT_NE(Here, nullptr);
    EXPECT_EQ(Here->Problem(), "");
    EXPECT_LT(std::chrono::steady_clock::now() - Started, TSingleInstance::AnswerDeadline);
    close(Lock);
}

// Where the lock or the socket cannot be made, the copy starts and says why, once; it never waits for an
// answer that cannot come, nor makes a later start wait for one.
TEST(SingleInstance, WhereTheSocketCannotBeMadeItStartsAndSaysThatASecondCopyCannotBeDetected) {
    const TInstanceFolders Folders;
    const std::filesystem::path Folder = Folders.Root / "no sockets";
    // Standing where the socket goes, as a file system without local sockets refuses it.
    std::filesystem::create_directories(Folder / "instance-here.socket" / "inside");
    for (int Start = 0; Start < 2; ++Start) {
        SCOPED_TRACE(Start == 0 ? "first start" : "second start");
        const auto Started = std::chrono::steady_clock::now();
        std::unique_ptr<TSingleInstance> Instance = TSingleInstance::Claim(Folder.string(), "here");
        ASSERT_NE(Instance, nullptr);
        EXPECT_THAT(Instance->Problem(),
                    testing::StartsWith("A second copy of Nudgekit cannot be detected in the data folder \"" +
                                        Folder.string() +
                                        "\", so take care to start it only once: unable to "
                                        "listen at \"" +
                                        (Folder / "instance-here.socket").string() + "\": "));
        EXPECT_LT(std::chrono::steady_clock::now() - Started, TSingleInstance::AnswerDeadline);
    }
}

TEST(SingleInstance, AReadOnlyDataFolderStartsWithoutTheCheckAndSaysSo) {
    if (geteuid() == 0)
        GTEST_SKIP()
            << "Root writes in a read-only folder; the socket test covers starting without the check.";
    const TInstanceFolders Folders;
    const std::filesystem::path Folder = Folders.Root / "read-only";
    std::filesystem::create_directories(Folder);
    chmod(Folder.c_str(), 0500);
    std::unique_ptr<TSingleInstance> Instance = TSingleInstance::Claim(Folder.string(), "here");
    chmod(Folder.c_str(), 0700);
    ASSERT_NE(Instance, nullptr);
    EXPECT_THAT(Instance->Problem(),
                testing::HasSubstr("cannot be detected in the data folder \"" + Folder.string() + "\""));
    EXPECT_THAT(Instance->Problem(), testing::HasSubstr("Permission denied."));
}

#endif

} // namespace
