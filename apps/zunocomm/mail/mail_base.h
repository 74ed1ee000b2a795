#pragma once

// TmsMailBase: the base of the POP3 and SMTP clients. Connect opens the
// socket and logs in when not yet connected; Disconnect says goodbye and
// closes; Cancel (of the socket) closes without a goodbye. Login and Quit
// are each client's own.

#include "apps/zunocomm/mail/ag_socket.h"

class TmsMailBase : public TagSocket {
public:
    using TagSocket::TagSocket;

    void Connect();
    void Disconnect();
    virtual void Login() = 0;
    virtual void Quit() = 0;
};
