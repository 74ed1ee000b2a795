/*
 * Wires the core's hooks to the company accessors and then registers two groups of conversion
 * steps in the same registry. Each hook structure is filled completely before its setter receives
 * it. The lambdas capture nothing, so they stay usable after the function has returned.
 */
#include "masters/company_services.h"

#include "core/data_version_update.h"
#include "core/tables/send_status.h"
#include "masters/auction_centre_conversions.h"
#include "masters/company.h"
#include "masters/conversion_steps.h"

void InstallCompanyServices(TPhotoServiceHooks photoHooks)
{
    TCompanyPathProviders providers;
    providers.ediSendDir
        = [](const QString &company) { return GetCompanyEdiSendDir(nullptr, company); };
    providers.ediReceiveDir
        = [](const QString &company) { return GetCompanyEdiReceiveDir(nullptr, company); };
    providers.importDir
        = [](const QString &company) { return GetCompanyImportDir(nullptr, company); };
    // GetStockImportFile answers through a reference argument, so the lambda turns that into the
    // returned text this provider needs.
    providers.stockImportFile = [](const QString &company) {
        QString file;
        GetStockImportFile(nullptr, company, file, false, false);
        return file;
    };
    SetCompanyPathProviders(providers);

    SetCommunicationStatusFlagSetter(
        [](const QString &company, int flagIndex, bool firstPlace, bool secondPlace, bool on) {
            SetCommunicationStatusFlag(nullptr, company, flagIndex, firstPlace, secondPlace, on);
        });

    // This assignment and the one to sendFolder replace what the caller put there; the other
    // members pass through as given. The width becomes a text of that many blanks, so 3 gives
    // three blanks.
    photoHooks.nextMessageNumber = [](const QString &company, int width) {
        return NextCompanySequenceNumber(
            nullptr, company, QString(width, QLatin1Char(' ')), 2, QStringLiteral("BVL"));
    };
    photoHooks.sendFolder
        = [](const QString &company) { return GetCompanyEdiSendDir(nullptr, company); };
    SetPhotoServiceHooks(photoHooks);

    RegisterMastersConversionSteps(VersionConversions());
    RegisterAuctionCentreConversionSteps(VersionConversions());
}
