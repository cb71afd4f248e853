#include "settings/BackgroundFileWriter.h"

#include "platform/ThreadName.h"
#include "platform/WholeFile.h"

#include <exception>
#include <utility>

TBackgroundFileWriter::TBackgroundFileWriter(std::function<void(const std::string&)> OnError)
    : OnError(std::move(OnError)), Thread([this] { Execute(); }) {}

TBackgroundFileWriter::~TBackgroundFileWriter() {
    {
        std::lock_guard Guard(Lock);
        Stopping = true;
    }
    Changed.notify_all();
    Thread.join();
}

void TBackgroundFileWriter::Write(std::string Path, std::string Bytes) {
    {
        std::lock_guard Guard(Lock);
        Waiting = TWrite{std::move(Path), std::move(Bytes)};
    }
    Changed.notify_all();
}

void TBackgroundFileWriter::Flush() {
    std::unique_lock Guard(Lock);
    Changed.wait(Guard, [this] { return !Waiting && !Writing; });
}

void TBackgroundFileWriter::Execute() noexcept {
    SetCurrentThreadName("nk-writer");
    std::unique_lock Guard(Lock);
    for (;;) {
        Changed.wait(Guard, [this] { return Waiting || Stopping; });
        // The last write still waiting is made before the thread ends.
        if (!Waiting)
            return;
        TWrite Next = std::move(*Waiting);
        Waiting.reset();
        Writing = true;
        Guard.unlock();
        try {
            WriteWholeFileAtomically(Next.Path, Next.Bytes);
        } catch (const std::exception& Error) {
            if (OnError)
                OnError(Error.what());
        } catch (...) {
        }
        Guard.lock();
        Writing = false;
        Changed.notify_all();
    }
}
