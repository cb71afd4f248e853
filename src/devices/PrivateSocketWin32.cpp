#include "devices/PrivateSocket.h"

#include <boost/asio/socket_base.hpp>

// Windows sockets reach a child only when it is started to inherit handles, which the shell's way of
// opening a web page does not do.
void OpenPrivateSocket(boost::asio::ip::tcp::socket& Socket, const boost::asio::ip::tcp& Protocol) {
    if (Socket.is_open()) {
        boost::system::error_code Ignored;
        Socket.close(Ignored);
    }
    Socket.open(Protocol);
}

void OpenPrivateAcceptor(boost::asio::ip::tcp::acceptor& Acceptor, const boost::asio::ip::tcp& Protocol) {
    if (Acceptor.is_open()) {
        boost::system::error_code Ignored;
        Acceptor.close(Ignored);
    }
    Acceptor.open(Protocol);
    // Nobody, not even another account with SO_REUSEADDR, may bind the port beside us and take connections
    // meant for us.
    Acceptor.set_option(boost::asio::detail::socket_option::boolean<SOL_SOCKET, SO_EXCLUSIVEADDRUSE>(true));
}
