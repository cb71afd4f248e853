#include "support/qt/SimulatedBrowser.h"

#include <QFile>
#include <QRegularExpression>
#include <QUrlQuery>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

// The address a local page forwards to by its refresh, or Url itself.
QUrl Destination(const QUrl& Url) {
    if (!Url.isLocalFile())
        return Url;
    QFile File(Url.toLocalFile());
    if (!File.open(QIODevice::ReadOnly))
        return Url;
    const QString Page = QString::fromUtf8(File.readAll());
    const QRegularExpressionMatch Match =
        QRegularExpression(R"re(<meta http-equiv="refresh" content="0; url=([^"]*)">)re").match(Page);
    if (!Match.hasMatch())
        return Url;
    QString Address = Match.captured(1);
    Address.replace("&quot;", "\"").replace("&#39;", "'").replace("&lt;", "<").replace("&gt;", ">");
    return QUrl(Address.replace("&amp;", "&"), QUrl::StrictMode);
}

} // namespace

TSimulatedBrowser::TSimulatedBrowser(bool Opens)
    : StandIn([this, Opens](const QUrl& Url) {
          Launched.push_back(Url);
          Opened.push_back(Destination(Url));
          return Opens;
      }) {}

std::optional<std::string> TSimulatedBrowser::ReturnAddress(const std::string& Token) const {
    if (Opened.empty())
        return std::nullopt;
    const QString Redirect = QUrlQuery(Opened.back()).queryItemValue("redirect_uri", QUrl::FullyDecoded);
    if (Redirect.isEmpty())
        return std::nullopt;
    std::string Address = Redirect.toStdString();
    const std::size_t Mark = Address.find('%');
    if (Mark == std::string::npos)
        return std::nullopt;
    return Address.replace(Mark, 1, Token);
}

std::string TSimulatedBrowser::Get(const std::string& Target) const {
    const std::optional<std::string> Address = ReturnAddress("");
    if (!Address)
        return "refused";
    const QUrl Url(QString::fromStdString(*Address));
    asio::io_context Io;
    tcp::socket Socket(Io);
    boost::system::error_code Error;
    Socket.connect({asio::ip::make_address(Url.host().toStdString()), static_cast<std::uint16_t>(Url.port())},
                   Error);
    if (Error)
        return "refused";
    const std::string Request = "GET " + Target + " HTTP/1.1\r\nHost: " + Url.authority().toStdString() +
                                "\r\nUser-Agent: Browser\r\n\r\n";
    asio::write(Socket, asio::buffer(Request), Error);
    std::string Answer;
    asio::read(Socket, asio::dynamic_buffer(Answer), Error);
    return Answer;
}

std::string TSimulatedBrowser::Return(const std::string& Token) const {
    const std::optional<std::string> Address = ReturnAddress(Token);
    if (!Address)
        return "refused";
    // The path and query as they stand: what the browser sends is not decoded first.
    const std::size_t Path = Address->find('/', std::string_view("http://").size());
    return Get(Path == std::string::npos ? "/" : Address->substr(Path));
}
