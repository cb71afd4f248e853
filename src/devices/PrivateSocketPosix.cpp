#include "devices/PrivateSocket.h"

#include <boost/system/system_error.hpp>

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

void OpenPrivateSocket(boost::asio::ip::tcp::socket& Socket, const boost::asio::ip::tcp& Protocol) {
    if (Socket.is_open()) {
        boost::system::error_code Ignored;
        Socket.close(Ignored);
    }
    const int Handle = ::socket(Protocol.family(), SOCK_STREAM | SOCK_CLOEXEC, Protocol.protocol());
    if (Handle < 0)
        throw boost::system::system_error(errno, boost::system::generic_category());
    boost::system::error_code Error;
    Socket.assign(Protocol, Handle, Error);
    if (Error) {
        ::close(Handle);
        throw boost::system::system_error(Error);
    }
}

void OpenPrivateAcceptor(boost::asio::ip::tcp::acceptor& Acceptor, const boost::asio::ip::tcp& Protocol) {
    if (Acceptor.is_open()) {
        boost::system::error_code Ignored;
        Acceptor.close(Ignored);
    }
    const int Handle = ::socket(Protocol.family(), SOCK_STREAM | SOCK_CLOEXEC, Protocol.protocol());
    if (Handle < 0)
        throw boost::system::system_error(errno, boost::system::generic_category());
    boost::system::error_code Error;
    Acceptor.assign(Protocol, Handle, Error);
    if (Error) {
        ::close(Handle);
        throw boost::system::system_error(Error);
    }
}
