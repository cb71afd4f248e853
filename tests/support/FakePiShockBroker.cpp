#include "support/FakePiShockBroker.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <future>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using asio::ip::tcp;

namespace {

constexpr auto AsTuple = asio::as_tuple(asio::use_awaitable);

// One unmasked server text frame; writing several of these at once puts them in one TLS record.
std::string TextFrame(const std::string& Payload) {
    std::string Frame(1, static_cast<char>(0x81));
    const std::size_t Size = Payload.size();
    if (Size < 126) {
        Frame += static_cast<char>(Size);
    } else if (Size < 65536) {
        Frame += static_cast<char>(126);
        Frame += static_cast<char>(Size >> 8);
        Frame += static_cast<char>(Size & 0xFF);
    } else {
        Frame += static_cast<char>(127);
        for (int Shift = 56; Shift >= 0; Shift -= 8)
            Frame += static_cast<char>((Size >> Shift) & 0xFF);
    }
    return Frame + Payload;
}

} // namespace

TFakePiShockBroker::TFakePiShockBroker(TTestCertificate Certificate, std::uint16_t Port)
    : TFakePiShockBroker(MakeTestServerTlsContext(Certificate), "127.0.0.1", Port) {}

TFakePiShockBroker::TFakePiShockBroker(boost::asio::ssl::context Tls, std::string Address, std::uint16_t Port)
    : KeepRunning(Io.get_executor()), TlsContext(std::move(Tls)), Acceptor(Io),
      ListenAddress(std::move(Address)), BoundPort(Port),
      Responder(std::make_shared<TBrokerResponder>(
          [](const std::string&, std::size_t) { return TBrokerAnswer::Ok(); })) {
    Thread = std::thread([this] {
        try {
            Io.run();
        } catch (...) {
            // A fault in the fake ends its service; the test sees the missing answers.
        }
    });
    Start();
}

TFakePiShockBroker::~TFakePiShockBroker() {
    // Once every connection is dropped, each session ends by itself and the thread runs out of work. Stopping
    // the io_context instead would leave suspended sessions to be destroyed after the members they use.
    Stop();
    KeepRunning.reset();
    Thread.join();
}

void TFakePiShockBroker::RunOnBrokerThread(std::function<void()> Call) {
    std::promise<void> Finished;
    asio::post(Io, [&] {
        try {
            Call();
            Finished.set_value();
        } catch (...) {
            Finished.set_exception(std::current_exception());
        }
    });
    Finished.get_future().get();
}

void TFakePiShockBroker::Start() {
    RunOnBrokerThread([this] {
        const tcp::endpoint Where(asio::ip::make_address(ListenAddress), BoundPort);
        Acceptor.open(Where.protocol());
        Acceptor.set_option(tcp::acceptor::reuse_address(true));
        Acceptor.bind(Where);
        Acceptor.listen();
        BoundPort = Acceptor.local_endpoint().port();
        asio::co_spawn(Io, Accept(), asio::detached);
    });
}

void TFakePiShockBroker::Stop() {
    RunOnBrokerThread([this] {
        beast::error_code Ignored;
        Acceptor.close(Ignored);
        for (auto& [Index, Drop] : Droppers)
            Drop();
    });
}

void TFakePiShockBroker::SetOpening(TBrokerOpening Opening) {
    std::lock_guard Guard(Lock);
    CurrentOpening = Opening;
}

void TFakePiShockBroker::SetResponder(TBrokerResponder NewResponder) {
    std::lock_guard Guard(Lock);
    Responder = std::make_shared<TBrokerResponder>(std::move(NewResponder));
}

std::vector<std::string> TFakePiShockBroker::OpeningRequests() const {
    std::lock_guard Guard(Lock);
    return ReceivedOpenings;
}

std::vector<TBrokerMessage> TFakePiShockBroker::Messages() const {
    std::lock_guard Guard(Lock);
    return ReceivedMessages;
}

std::vector<std::chrono::steady_clock::time_point> TFakePiShockBroker::ConnectionTimes() const {
    std::lock_guard Guard(Lock);
    return AcceptTimes;
}

std::size_t TFakePiShockBroker::ConnectionCount() const {
    std::lock_guard Guard(Lock);
    return AcceptTimes.size();
}

bool TFakePiShockBroker::WaitForMessages(std::size_t Count, std::chrono::milliseconds Timeout) const {
    std::unique_lock Guard(Lock);
    return Arrived.wait_for(Guard, Timeout, [&] { return ReceivedMessages.size() >= Count; });
}

bool TFakePiShockBroker::WaitForConnections(std::size_t Count, std::chrono::milliseconds Timeout) const {
    std::unique_lock Guard(Lock);
    return Arrived.wait_for(Guard, Timeout, [&] { return AcceptTimes.size() >= Count; });
}

asio::awaitable<void> TFakePiShockBroker::Accept() {
    for (;;) {
        auto [Error, Socket] = co_await Acceptor.async_accept(AsTuple);
        if (Error)
            co_return; // Stop closed the acceptor
        std::size_t Index;
        TBrokerOpening Opening;
        {
            std::lock_guard Guard(Lock);
            Index = AcceptTimes.size();
            AcceptTimes.push_back(std::chrono::steady_clock::now());
            Opening = CurrentOpening;
        }
        Arrived.notify_all();
        asio::co_spawn(Io, Serve(std::move(Socket), Index, Opening), asio::detached);
    }
}

asio::awaitable<void> TFakePiShockBroker::Serve(tcp::socket Socket, std::size_t Index,
                                                TBrokerOpening Opening) {
    websocket::stream<asio::ssl::stream<tcp::socket>> Ws(std::move(Socket), TlsContext);
    auto& Tcp = beast::get_lowest_layer(Ws);
    Droppers[Index] = [&Tcp] {
        beast::error_code Ignored;
        Tcp.close(Ignored);
    };
    struct TForget {
        std::map<std::size_t, std::function<void()>>& Droppers;
        std::size_t Index;
        ~TForget() { Droppers.erase(Index); }
    } Forget{Droppers, Index};

    if (Opening == TBrokerOpening::StallAfterTcp) {
        // Take whatever the client sends and never answer, until it gives up or we are stopped.
        char Sink[512];
        for (;;) {
            auto [Error, Size] = co_await Tcp.async_read_some(asio::buffer(Sink), AsTuple);
            if (Error)
                co_return;
        }
    }

    auto [TlsError] = co_await Ws.next_layer().async_handshake(asio::ssl::stream_base::server, AsTuple);
    if (TlsError)
        co_return;
    std::string Request;
    auto [ReadError, HeadSize] = co_await asio::async_read_until(
        Ws.next_layer(), asio::dynamic_buffer(Request, 64 * 1024), "\r\n\r\n", AsTuple);
    if (ReadError)
        co_return;
    Request.resize(HeadSize); // a client does not speak before the answer
    {
        std::lock_guard Guard(Lock);
        ReceivedOpenings.push_back(Request);
    }
    Arrived.notify_all();

    if (Opening == TBrokerOpening::HttpError || Opening == TBrokerOpening::WrongAccept) {
        const std::string Answer =
            Opening == TBrokerOpening::HttpError
                ? "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"
                : "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                  "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n";
        co_await asio::async_write(Ws.next_layer(), asio::buffer(Answer), AsTuple);
        char Sink[512];
        for (;;) {
            auto [Error, Size] = co_await Ws.next_layer().async_read_some(asio::buffer(Sink), AsTuple);
            if (Error)
                co_return;
        }
    }

    auto [AcceptError] = co_await Ws.async_accept(asio::buffer(Request), AsTuple);
    if (AcceptError)
        co_return;
    Ws.text(true);
    // Room for the oversized messages that tests use to fill the socket buffers.
    Ws.read_message_max(64 * 1024 * 1024);

    for (;;) {
        beast::flat_buffer Buffer;
        auto [Error, Size] = co_await Ws.async_read(Buffer, AsTuple);
        if (Error)
            co_return;
        const std::string Text = beast::buffers_to_string(Buffer.data());
        std::shared_ptr<TBrokerResponder> Respond;
        {
            std::lock_guard Guard(Lock);
            ReceivedMessages.push_back({Index, Text, std::chrono::steady_clock::now()});
            Respond = Responder;
        }
        Arrived.notify_all();

        const TBrokerAnswer Answer = (*Respond)(Text, Index);
        if (!Answer.Replies.empty()) {
            std::string Frames;
            for (const std::string& Reply : Answer.Replies)
                Frames += TextFrame(Reply);
            auto [WriteError, Written] =
                co_await asio::async_write(Ws.next_layer(), asio::buffer(Frames), AsTuple);
            if (WriteError)
                co_return;
        }
        if (Answer.Then == TBrokerAnswer::TThen::Close) {
            co_await Ws.async_close(websocket::close_code::normal, AsTuple);
            co_return;
        }
        if (Answer.Then == TBrokerAnswer::TThen::Drop) {
            // Hang up without a close frame, but with a FIN: closing at once could reset the connection
            // and lose the replies just written.
            beast::error_code Ignored;
            Tcp.shutdown(tcp::socket::shutdown_send, Ignored);
            char Sink[512];
            for (;;) {
                auto [Error, Size] = co_await Tcp.async_read_some(asio::buffer(Sink), AsTuple);
                if (Error)
                    co_return;
            }
        }
    }
}
