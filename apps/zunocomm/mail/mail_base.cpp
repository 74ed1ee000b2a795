/*
 * Opens and logs in once, and quits before closing the connection.
 */
#include "apps/zunocomm/mail/mail_base.h"

void TmsMailBase::Connect()
{
    if (Connected())
        return;
    Open();
    Login();
}

void TmsMailBase::Disconnect()
{
    if (!Connected())
        return;
    Quit();
    Close();
}
