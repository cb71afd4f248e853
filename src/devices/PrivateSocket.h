#pragma once

#include <boost/asio/ip/tcp.hpp>

// Opens Socket (closing it first when it is open) so that programs this process starts (the browser that a
// menu item opens) never inherit it, from the moment it exists: a socket a child holds stays open after
// we close it. Asio's own open leaves a moment in which another thread's child could take it. Raises
// boost::system::system_error when the system has no socket to give.
void OpenPrivateSocket(boost::asio::ip::tcp::socket& Socket, const boost::asio::ip::tcp& Protocol);

// The same for a listening socket: Acceptor is opened for Protocol, ready to bind.
void OpenPrivateAcceptor(boost::asio::ip::tcp::acceptor& Acceptor, const boost::asio::ip::tcp& Protocol);
