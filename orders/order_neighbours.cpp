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

bool StartLetterDeleteJob(QObject *owner, int mode, const QStringList &answers)
{
    const auto &start = OrderNeighbourServices().startLetterDeleteJob;
    if (!start) {
        LogOrderMessage(QStringLiteral("Het verwijderbericht van aanvoerbrief ") + answers.value(0).trimmed()
            + QStringLiteral(" is niet aangemaakt: het verzenden van aanvoerbrieven is in deze "
                             "versie niet ingebouwd"));
        return false;
    }
    return start(owner, mode, answers);
}
