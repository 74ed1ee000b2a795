/*
 * Keeps the one set of installed routines and wraps two of them, so that a caller gets a logged
 * refusal or an empty answer where calling an empty std::function would throw.
 */
#include "orders/order_neighbours.h"

#include "core/interaction.h"
#include "core/message_logger.h"

TOrderNeighbourServices &OrderNeighbourServices()
{
    // Built on the first call, so a part can install its routine even during static
    // initialisation, whatever the order of the source files.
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

QString LookupBusinessLocation(TDbfTb *table, const QString &company, const QString &location,
    const QString &auctionCode, const QString &businessLocation)
{
    const auto &lookup = OrderNeighbourServices().lookupBusinessLocation;
    if (!lookup) {
        // Lasts for the whole run, so repeated look-ups do not fill the log.
        static bool told = false;
        if (!told) {
            told = true;
            LogOrderMessage(QStringLiteral("De administratienummers per bedrijfslocatie zijn in deze versie niet "
                                           "beschikbaar: het leveranciersnummer blijft leeg"));
        }
        return QString();
    }
    return lookup(table, company, location, auctionCode, businessLocation);
}
