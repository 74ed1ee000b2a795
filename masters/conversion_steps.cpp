/*
 * Builds conversion steps out of a name, a version and a callable and puts them into a registry;
 * registering runs none of them. Steps for system settings are made from pairs of field number and
 * text, while the others wrap a routine and either pass on its result or report true themselves. A
 * step is recognised by its name, so a name must be unique and must not change.
 */
#include "masters/conversion_steps.h"

#include "core/data_version_update.h"
#include "core/general/file_functions.h"
#include "core/tables/table_list.h"
#include "core/interaction.h"
#include "core/message_windows.h"
#include "masters/auctions.h"
#include "masters/delivery_locations.h"
#include "masters/delivery_note_numbers.h"
#include "masters/system_settings.h"
#include "platform/os/paths.h"

#include <QFileInfo>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

void ConversionStepsAdd(TVersionConversionRegistry &registry, const char *version, const char *name, std::function<bool()> run)
{
    // Only the name is compared, not the version: a second step under a name already present is
    // dropped, even with another version.
    if (registry.Contains(QString::fromUtf8(name))) {
        return;
    }
    TVersionConversion step;
    step.name = QString::fromUtf8(name);
    step.version = QString::fromUtf8(version);
    step.run = std::move(run);
    registry.Register(std::move(step));
}

// The settings the steps write, each in one go.
std::function<bool()> Settings(std::initializer_list<std::pair<int, const char *>> values)
{
    // The pairs are copied because the array behind an initializer_list ends with the statement
    // that made it, while the returned function runs later. For the same reason the lambda
    // captures the list by value.
    std::vector<std::pair<int, QString>> list;
    for (const auto &[field, text] : values) {
        list.emplace_back(field, QString::fromUtf8(text));
    }
    return [list] {
        for (const auto &[field, text] : list) {
            SetSystemSetting(nullptr, field, text);
        }
        return true;
    };
}

} // namespace

bool RunAuctionGroupsUpdate(const QString &filePart, const QString &auctionCode, const QString &location)
{
    QString part = plonix::os::ToSlashes(filePart);
    // The part is appended to a folder path, so leading slashes go first: "//VEILGRP.DBF" becomes
    // "VEILGRP.DBF".
    while (part.startsWith(QLatin1Char('/'))) {
        part.remove(0, 1);
    }
    const QString file
        = plonix::os::ResolvePath(IncludeTrailingPathDelimiter(DataDirectory) + u"UpdateBestanden/"_s + part);
    // A folder that happens to bear this name counts as missing too.
    if (!QFileInfo(file).isFile()) {
        ShowMessageWindow(MissingGroupFileText(file), 10);
        return true;
    }
    // The location picks the import routine: "B" leads to the one limited to a location, an empty
    // text to the one for the whole auction.
    return location.isEmpty() ? ImportAuctionGroups(file, auctionCode)
                              : ImportAuctionGroupsForLocation(file, auctionCode, location);
}

// The auction code is passed with its trailing blanks, six characters in all.
bool RunAuctionGroupsRheinMaasUpdate() { return RunAuctionGroupsUpdate(u"VEILGRP.DBF"_s, u"VRM   "_s, QString()); }

bool RunAuctionGroupsBleiswijkUpdate()
{
    return RunAuctionGroupsUpdate(u"FloraHolland Bleiswijk/VEILGRP.DBF"_s, u"FH    "_s, u"B"_s);
}

void RegisterMastersConversionSteps(TVersionConversionRegistry &registry)
{
    ConversionStepsAdd(registry, "7.1.1.7", "SystemSetting102 FEC010102.ZIP", Settings({ { 102, "FEC010102.ZIP" } }));
    ConversionStepsAdd(registry, "7.1.1.8", "SystemSettings123124", Settings({ { 123, "J" }, { 124, "N" } }));
    // The blank in " 3" belongs to the text that is written.
    ConversionStepsAdd(registry, "7.1.1.9", "SystemSettings102125 FEC010103.ZIP",
        Settings({ { 102, "FEC010103.ZIP" }, { 125, " 3" } }));
    ConversionStepsAdd(registry, "7.1.1.9", "AuctionGroupsRheinMaasUpdate", [] { return RunAuctionGroupsRheinMaasUpdate(); });
    ConversionStepsAdd(registry, "7.1.1.10", "SystemSetting128 FEC040101.ZIP", Settings({ { 128, "FEC040101.ZIP" } }));
    // Without messages: the update runs at start-up, and a fetch that fails
    // is tried again after each pass of the message cycle.
    ConversionStepsAdd(registry, "7.1.16.35", "FetchDeliveryNoteNumbersIfNeeded", [] {
        // The step reports true whatever comes of the fetch, so a failed fetch does not count as a
        // failed conversion.
        FetchDeliveryNoteNumbersIfNeeded(nullptr);
        return true;
    });
    // A large AFLOC takes a while: the busy window shows how far it is.
    ConversionStepsAdd(registry, "17.0.7.41", "RunDeliveryLocationTextUpdate", [] {
        TProgressScope progress(u"bijwerken afleverlocaties teksten << >>"_s);
        // The lambda may hold progress by reference because it is called only while this call
        // runs, within the life of the scope. The number of changed records is not used.
        ClearDeliveryLocationPlaceholders(nullptr, [&](int done, int total) { progress.Step(done, total); });
        return true;
    });
    ConversionStepsAdd(registry, "17.3.8.47", "SystemSetting102 FEC010104.ZIP", Settings({ { 102, "FEC010104.ZIP" } }));
    ConversionStepsAdd(registry, "17.8.13.67", "EnsurePlantconnectAuction", [] { return EnsurePlantconnectAuction(); });
    ConversionStepsAdd(registry, "17.8.14.70", "AuctionGroupsBleiswijkUpdate", [] { return RunAuctionGroupsBleiswijkUpdate(); });
    ConversionStepsAdd(registry, "17.8.14.70", "ConvertAuctionGroupLocations", [] { return ConvertAuctionGroupLocations(); });
    ConversionStepsAdd(registry, "17.8.29.160", "WriteNumberServiceUrl", [] {
        WriteNumberServiceUrl();
        return true;
    });
    // This step carries an empty version, so its name is all that identifies it.
    ConversionStepsAdd(registry, "", "ApplySearchWindowRowCounts", [] {
        ApplySearchWindowRowCounts();
        return true;
    });
}
