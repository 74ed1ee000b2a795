/*
 * Turns one letter photo into a packet file for the image service and answers whether the letter
 * may carry its image reference. The steps run from cheap to costly: the lookup of the reference,
 * the type and kind texts, the photo file, then a message number and the packet. Once the tables
 * are open, a step that fails ends in false and a standard exception is turned into log lines, so
 * the letter itself can go on. The installer hangs the routine into the shared sender services as
 * a callback.
 */
#include "logistics/delivery_note_photos.h"

#include "core/app_services.h"
#include "core/general/file_functions.h"
#include "core/general/text_functions.h"
#include "core/message_logger.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "core/trade_rules.h"
#include "logistics/delivery_note_sender.h"
#include "masters/auction_centres.h"
#include "masters/company.h"
#include "products/photos.h"

#include <QFileInfo>

#include <array>
#include <exception>

using namespace Qt::StringLiterals;

using table_use::PaddedField;
using table_use::TrimBoth;

namespace {

void LogAndShow(const QString &text)
{
    // The message logger may not exist yet or any more; the text then still goes to the log file
    // below.
    if (TheMessageLogger)
        TheMessageLogger->AddMessage(text, {}, true, 5);
    try {
        WriteLogLine(text);
    } catch (const std::exception &) {
        // The message logger has the text; the letter goes on.
    }
}

// Shared by the three failures that are not about the photo's own data: tables that do not open,
// no message number, and an exception.
QString NoContactText(const TLetterPhoto &photo)
{
    return u"Er is geen contact met Glimo. Foto %1 wordt niet verstuurd naar de beeldcentrale."_s
        .arg(TrimBoth(photo.photoNumber));
}

void LogMissingData(const QString &reason)
{
    LogAndShow(u"Niet alle verplichte beeldbank-gegevens zijn ingevuld. De foto kan daardoor niet verzonden worden."_s);
    LogAndShow(reason);
}

} // namespace

bool SendDeliveryNotePhoto(QObject *owner, const TLetterPhoto &photo)
{
    // A letter without a reference or photo number has nothing to send, which is no failure, so it
    // ends without a log line.
    if (IsBlank(photo.imageReference) || IsBlank(photo.photoNumber))
        return false;
    TDbList tables;
    if (!OpenDbfTbls(owner, {TableIdFOTO, TableIdFOTOREF, TableIdLOCATIE, TableIdKEUZE, TableIdINSTEL, TableIdBEDRF},
                     false, tables)) {
        LogAndShow(NoContactText(photo));
        LogAndShow(u"De fototabellen konden niet geopend worden."_s);
        return false;
    }
    try {
        TDbfTb &references = *tables.GetTable(TableIdFOTOREF);
        const int referenceWidth = references.FieldSize(1);
        // A key cut to the field width could match the record of another reference and pass for
        // sent, so a longer one is refused before the lookup.
        if (photo.imageReference.size() > referenceWidth) {
            LogMissingData(u"Beeldreferentie %1 is langer dan de fotoreferentietabel bewaren kan."_s
                               .arg(photo.imageReference));
            return false;
        }
        const QString referenceKey = photo.imageReference.leftJustified(referenceWidth, QLatin1Char(' '));
        references.SetIndexNr(1);
        if (references.FindKeyValues(std::array{referenceKey}))
            return true; // went out with an earlier letter

        TAuctionCentreImageSettings centre;
        GetAuctionCentreImageSettings(tables.GetTable(TableIdLOCATIE), photo.auctionCode, photo.locationLetter,
                                      centre);
        TDbfTb *choices = tables.GetTable(TableIdKEUZE);
        // The centre's own type and kind come first. Blank texts are filled further down from the
        // photo record, which is not found yet at this point.
        QString typeText = TrimRightSpaces(GetChoiceText(choices, u"FOTO_TYP"_s, centre.photoType));
        QString kindText = TrimRightSpaces(GetChoiceText(choices, u"FOTO_SRT"_s, centre.photoKind));

        TDbfTb &photos = *tables.GetTable(TableIdFOTO);
        // Photo numbers are keyed right-aligned: "12" in a field of five becomes "   12".
        const QString number = PadLeft(TrimBoth(photo.photoNumber), std::uint16_t(photos.FieldSize(1)), QLatin1Char(' '));
        photos.SetIndexNr(1);
        if (!photos.FindKeyValues(std::array{number})) {
            LogMissingData(u"Foto %1 staat niet in de fototabel."_s.arg(TrimBoth(photo.photoNumber)));
            return false;
        }
        // Reads fields of the photo record the lookup above stopped on, so it has to stay after
        // that lookup.
        if (IsBlank(typeText))
            typeText = TrimRightSpaces(GetChoiceText(choices, u"FOTO_TYP"_s, PaddedField(photos, 5)));
        if (IsBlank(kindText))
            kindText = TrimRightSpaces(GetChoiceText(choices, u"FOTO_SRT"_s, PaddedField(photos, 4)));
        const QString file = GetPhotoFilePath(tables.GetTable(TableIdINSTEL), &photos, number);
        if (IsBlank(typeText) || IsBlank(kindText)) {
            LogMissingData(u"Fototype of fotosoort van foto %1 is onbekend."_s.arg(TrimBoth(photo.photoNumber)));
            return false;
        }
        if (!QFileInfo(file).isFile()) {
            LogMissingData(u"Fotobestand %1 van foto %2 niet gevonden."_s.arg(file, TrimBoth(photo.photoNumber)));
            return false;
        }

        TImageServiceSettings settings{centre.ean, centre.url, centre.user, centre.password};
        TPhotoPacket packet{QString(), photo.gln, TrimBoth(photo.photoNumber), TrimBoth(photo.letterNumber),
                            photo.vbnCode, typeText, kindText, file};
        TDbfTb *companies = tables.GetTable(TableIdBEDRF);
        // Missing settings are told by the packet writer; no number is
        // taken for a packet that cannot be written.
        if (MissingImageSettingsText(settings).isEmpty()) {
            const int width = companies->FieldSize(104);
            packet.messageNumber = TrimLeftSpaces(NextCompanySequenceNumber(
                owner, photo.companyNumber, QString(width, QLatin1Char(' ')), 2, u"BVL"_s));
            if (IsBlank(packet.messageNumber)) {
                LogAndShow(NoContactText(photo));
                LogAndShow(u"Er is geen berichtnummer voor het fotobericht uitgegeven."_s);
                return false;
            }
        }
        // A number taken above stays used when the write fails; the next attempt takes a new one.
        if (!WritePhotoPacket(GetCompanyEdiSendDir(companies, photo.companyNumber), settings, packet))
            return false;
        EnsurePhotoReference(&references, photo.imageReference);
        return true;
    } catch (const std::exception &error) {
        LogAndShow(NoContactText(photo));
        LogAndShow(QString::fromLocal8Bit(error.what()));
        return false;
    }
}

void InstallDeliveryNotePhotoService()
{
    TAvbrfSenderServices &sender = DefaultAvbrfSenderServices();
    // The callback receives the photo alone, so the tables are opened with a null owner.
    if (!sender.sendPhoto)
        sender.sendPhoto = [](const TLetterPhoto &photo) { return SendDeliveryNotePhoto(nullptr, photo); };
}
