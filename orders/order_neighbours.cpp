#include "orders/order_neighbours.h"

#include "core/interaction.h"
#include "core/message_logger.h"

TOrderNeighbourServices &OrderNeighbourServices()
{
    static TOrderNeighbourServices services;
    return services;
}

void LogOrderMessage(const QString &text)
{
    if (TheMessageLogger) {
        TheMessageLogger->AddMessage(text);
    } else {
        WriteMessageToLogFile(text);
    }
}
