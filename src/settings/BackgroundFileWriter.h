#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

// Writes whole files on a thread of its own, so that a slow disk never holds up the caller (the GUI thread,
// which keeps the limits' send times after every stimulus). Of the writes not yet begun, only the latest
// is made: it holds everything the earlier ones did.
class TBackgroundFileWriter {
public:
    // OnError hears what went wrong with a write, a finished sentence, on the writer's thread.
    explicit TBackgroundFileWriter(std::function<void(const std::string&)> OnError);
    // Makes the write still waiting, then joins the thread.
    ~TBackgroundFileWriter();
    TBackgroundFileWriter(const TBackgroundFileWriter&) = delete;
    TBackgroundFileWriter& operator=(const TBackgroundFileWriter&) = delete;

    // Writes Bytes over the file at Path, atomically, soon; returns at once.
    void Write(std::string Path, std::string Bytes);
    // Returns once every write handed over before has been made, so that a write the caller makes itself
    // afterwards is not overtaken by an older one.
    void Flush();

private:
    struct TWrite {
        std::string Path;
        std::string Bytes;
    };
    void Execute() noexcept;

    const std::function<void(const std::string&)> OnError;
    std::mutex Lock;
    std::condition_variable Changed;
    std::optional<TWrite> Waiting;
    bool Writing = false;
    bool Stopping = false;
    std::thread Thread;
};
