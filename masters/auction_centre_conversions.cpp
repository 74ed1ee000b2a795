/*
 * Registers the data-version steps that add, fill or remove auction-centre records. Each step is a
 * name, a version and a function returning bool, built from calls to the table functions of
 * masters/auction_centres.h. Registering only stores the functions: tables, installation settings
 * and the spreadsheet are touched when a step runs. The field writers look a centre up by auction
 * code and location and skip one that is absent, so steps that fill a centre need its record to
 * exist first.
 */
#include "masters/auction_centre_conversions.h"

#include "core/data_version_update.h"
#include "masters/auction_centres.h"
#include "masters/auction_spreadsheets.h"

#include "core/message_logger.h"

#include <QFileInfo>

#include <QString>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Only the name decides whether a step is known already; the version is not compared, so two steps
// must not share a name.
void Add(TVersionConversionRegistry &registry, const char *version, const char *name, std::function<bool()> run)
{
    if (registry.Contains(QString::fromUtf8(name))) {
        return;
    }
    TVersionConversion step;
    step.name = QString::fromUtf8(name);
    step.version = QString::fromUtf8(version);
    step.run = std::move(run);
    registry.Register(std::move(step));
}

// The location works as a prefix in DeleteAuctionCentre, so "V" also blanks longer locations that
// start with V. Blanking comes first because the pack removes only records whose auction code and
// location are both blank.
bool DeleteAndPack(const char *auction, const char *location)
{
    DeleteAuctionCentre(nullptr, nullptr, QString::fromUtf8(auction), QString::fromUtf8(location));
    // A pack that fails has been reported; the blanked records are reused by
    // later writes, so the update goes on.
    PackAuctionCentreTable(nullptr, nullptr);
    return true;
}

// The GLNs of the sales methods, in the order the auctions gave them; each
// line writes one field.
struct TSalesMethodEan {
    const char *auction;
    const char *location;
    // From 26 to 33; any other value would index outside the eight switches in
    // WriteSalesMethodEans.
    int field;
    const char *ean;
};
const TSalesMethodEan kSalesMethodEans[] = {
    { "FH    ", "N", 26, "8713783439074" },
    { "FH    ", "B", 26, "8713783453117" },
    { "FH    ", "R", 26, "8713783439081" },
    { "FH    ", "Z", 26, "8713783461198" },
    { "FH    ", "E", 26, "8713783439067" },
    { "FH    ", "N", 27, "8714231140184" },
    { "FH    ", "B", 27, "8714231140184" },
    { "FH    ", "R", 27, "8714231140184" },
    { "FH    ", "Z", 27, "8714231140184" },
    { "FH    ", "E", 27, "8714231140184" },
    { "FH    ", "N", 32, "8714231140184" },
    { "FH    ", "N", 28, "8713783439036" },
    { "FH    ", "B", 33, "8713783439050" },
    { "VBA   ", "A", 26, "8713783439043" },
    { "VBA   ", "A", 31, "8713783490822" },
    { "VBA   ", "A", 27, "8714231140214" },
    { "VON   ", "O", 26, "8713783461181" },
    { "VON   ", "O", 27, "8713782589916" },
    { "VON   ", "O", 31, "8713783451168" },
    { "VRM   ", "M", 26, "8713783453094" },
};

bool WriteSalesMethodEans()
{
    for (const TSalesMethodEan &line : kSalesMethodEans) {
        bool switches[8] = {};
        // Field 26 is switch 0, so field 31 sets switches[5] and the setter writes 26 + 5 = 31.
        // The array is cleared for each line because the setter acts on the first switch that is
        // set.
        switches[line.field - 26] = true;
        SetAuctionCentreSalesMethodEans(nullptr, QString::fromUtf8(line.auction), QString::fromUtf8(line.location), switches, QString::fromUtf8(line.ean));
    }
    return true;
}

const char kFloraHollandImageServiceEan[] = "8713783803622";

bool FloraHollandImageService(std::initializer_list<std::pair<const char *, const char *>> centres)
{
    // Copied once before the loop, as each call of AuctionCentreInstallation may read the settings
    // file again.
    const QString url = AuctionCentreInstallation().floraHollandImageServiceUrl;
    for (const auto &[auction, location] : centres) {
        SetImageServiceEan(QString::fromUtf8(auction), QString::fromUtf8(location), QString::fromUtf8(kFloraHollandImageServiceEan));
        SetImageServiceUrl(QString::fromUtf8(auction), QString::fromUtf8(location), url);
    }
    return true;
}

bool PlantionImageService()
{
    const TAuctionCentreInstallation &settings = AuctionCentreInstallation();
    SetImageServiceEan(u"VON   "_s, u"O"_s, u"8713782589916"_s);
    SetImageServiceUrl(u"VON   "_s, u"O"_s, settings.plantionImageServiceUrl);
    SetImageServiceUser(u"VON   "_s, u"O"_s, settings.plantionImageServiceUser);
    SetImageServicePassword(u"VON   "_s, u"O"_s, settings.plantionImageServicePassword);
    return true;
}

// Most installations never received the auction's spreadsheet: without it
// there is nothing to import, and failing would hold the data update back at
// every start. The menu action still reports the missing file.
bool ImportSoftwareAccountsIfSupplied()
{
    const QString file = SoftwareAccountFile();
    // isFile also turns down a directory with that name. Returning true lets the step count as
    // done.
    if (!QFileInfo(file).isFile()) {
        if (TheMessageLogger) {
            TheMessageLogger->AddMessage(
                u"Het FloraHolland software-account bestand %1 is niet aangetroffen; er is niets ingelezen."_s.arg(file));
        }
        return true;
    }
    RunSoftwareAccountImport(nullptr, file);
    return true;
}

} // namespace

// The GLN and mailbox steps write to VRM M, a record that AddRheinMaasAuctionCentre creates;
// without that record their values for it are not written.
void RegisterAuctionCentreConversionSteps(TVersionConversionRegistry &registry)
{
    Add(registry, "7.1.1.6", "DeleteAuctionCentre VBA V", [] { return DeleteAndPack("VBA   ", "V"); });
    Add(registry, "7.1.1.9", "AddRheinMaasAuctionCentre", [] { return AddRheinMaasAuctionCentre(nullptr); });
    Add(registry, "7.1.1.9", "DeleteAuctionCentre T", [] { return DeleteAndPack("      ", "T"); });
    Add(registry, "7.1.1.13", "ImageServiceFH-N VBA-A",
        [] { return FloraHollandImageService({ { "FH    ", "N" }, { "VBA   ", "A" } }); });
    Add(registry, "7.1.15.15", "ImageServiceFH-R FH-B",
        [] { return FloraHollandImageService({ { "FH    ", "R" }, { "FH    ", "B" } }); });
    Add(registry, "7.1.15.15", "SetAuctionCentreSalesMethodEans", [] { return WriteSalesMethodEans(); });
    Add(registry, "7.1.15.15", "RunSoftwareAccountImport", [] { return ImportSoftwareAccountsIfSupplied(); });
    Add(registry, "7.1.16.36", "ImageServiceVON-O", [] { return PlantionImageService(); });
    // SetDefaultAuctionDays reports no result, so the lambda supplies the true that a step has to
    // return.
    Add(registry, "17.0.7.37", "SetDefaultAuctionDays", [] {
        SetDefaultAuctionDays(nullptr);
        return true;
    });
    Add(registry, "17.0.7.37", "SetAuctionCentreEdiAddresses", [] { return SetAuctionCentreEdiAddresses(nullptr); });
    Add(registry, "17.8.13.67", "EnsurePlantconnectAuctionCentre",
        [] { return EnsurePlantconnectAuctionCentre(nullptr); });
}
