// A TCP socket listening on 127.0.0.1 at a port the system chooses, for tests that play a
// server to the player.
#pragma once

#include <winsock2.h>

// Starts Windows Sockets (the caller ends them with WSACleanup) and answers the listening
// socket; its port goes to *port.
inline SOCKET ListenOnLoopback(int* port)
{
    WSADATA data;
    WSAStartup(0x0202, &data);
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener, 4);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    *port = ntohs(address.sin_port);
    return listener;
}
