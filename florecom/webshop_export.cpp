/*
 * Writes customers and offers as records for the web shop to an export file, copies product photos
 * beside it and then stores in the tables what was sent. StartIbsExport asks for consent and
 * drives TExporteerIBS, which gives each export a fresh TRun. Execute renames an earlier export
 * file to a temporary name, appends the new records and renames the result back. The states the
 * records promise are collected while writing and stored only after that last rename, so a failed
 * run is exported again. Photo marks are cleared as soon as a photo is copied. Cancelling stops
 * the loops, but records already written still go out.
 */
#include "florecom/webshop_export.h"

#include "core/general/file_functions.h"
#include "core/general/text_functions.h"
#include "core/interaction.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "logistics/currencies.h"
#include "masters/system_settings.h"
#include "offers/offer_line_details.h"
#include "platform/os/paths.h"
#include "products/photos.h"
#include "products/product.h"
#include "products/vbn_products.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>
#include <QStringEncoder>
#include <QTemporaryFile>
#include <QTime>

#include <exception>
#include <stdexcept>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The records know no quoting, so a separator inside a value would shift the fields after it;
// Clean takes it out of free text.
constexpr QChar kSeparator = u';';

const QString kTablesNotOpened = u"Tabellen konden niet geopend worden voor export naar IBS"_s;
const QString kMoveBackFailed = u"Export mislukt. Verplaatsen tijdelijk bestand naar exportbestand is mislukt"_s;

void ShowError(const QString &text, const QStringList &details = {}) { ShowGlyphMessage(3, text, details, 0); }

// The text travels as UTF-8 in the exception, and Execute turns it back with fromUtf8.
[[noreturn]] void Fail(const QString &text) { throw std::runtime_error(text.toStdString()); }

// A value as the records carry it: without the field separator.
QString Clean(const QString &text) { return RemoveCharacter(text, kSeparator); }

// The size of a photo that can be read as a picture; invalid otherwise.
QSize ReadablePhotoSize(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return QSize();
    QImageReader reader(path);
    // The reader can often tell the size without decoding the picture; only when it cannot is the
    // whole picture read.
    QSize size = reader.size();
    if (!size.isValid())
        size = reader.read().size();
    // A size of 0 by 0 is valid to Qt, so an empty size is replaced by an invalid one, which is
    // what the callers test for.
    return size.isEmpty() ? QSize() : size;
}

// Positions the table on index 1 by its leading key fields.
bool Find(TDbfTb &table, std::initializer_list<QString> values)
{
    // The table is left on index 1 and, after a hit, on the record found; a caller walking the
    // same table would lose its place.
    table.SetIndexNr(1);
    std::vector<QString> keys(values);
    // The list starts with the number of key fields, followed by their positions: three values
    // give 3, 1, 2, 3.
    TKeyFields fields { std::uint16_t(keys.size()) };
    for (std::size_t i = 0; i < keys.size(); ++i)
        fields.push_back(std::uint16_t(i + 1));
    return table.FindKeyFields(keys, fields);
}

// The state a written record promises, stored once the file is in place.
struct TRelationState {
    QString relation; // RELATIE 1, padded
    // These stay empty when only a "Del" was written, which makes CommitStates clear the three
    // fields.
    QString login, password, email; // what goes into 61 to 63
};
struct TOfferState {
    QString company, number; // AANB 1 and 2, padded
    bool withdrawn = false;
    // Both stay empty for a withdrawn offer, so that it counts as not uploaded afterwards.
    QString date, time; // AANB 20 and 21 for an upload
};

} // namespace

QString RemoveCharacter(const QString &text, QChar character)
{
    QString result = text;
    result.remove(character);
    return result;
}

// One run of WriteExportFile: the tables, the records so far and what they
// promise.
class TExporteerIBS::TRun {
public:
    TRun(TExporteerIBS &job, bool fullMode)
        : m_job(job)
        , m_fullMode(fullMode)
    {
    }

    void Execute();

private:
    // Once seen, a cancel is kept in the job, so all later loops stop as well. Without a progress
    // window nothing sets it.
    bool Cancelled()
    {
        if (m_job.m_busy && m_job.m_busy->Cancelled())
            m_job.m_cancelled = true;
        return m_job.m_cancelled;
    }
    void Step(qint64 position, qint64 total, const QString &text = QString())
    {
        if (m_job.m_busy)
            m_job.m_busy->Step(position, total, text);
        // Gives the window a chance to repaint and to receive a click on cancel during the long
        // loops.
        QCoreApplication::processEvents();
    }
    // Dereferences without a check: the id has to be one of the tables Execute opens.
    TDbfTb &T(int id) const { return *m_tables.GetTable(id); }
    void Write(const QStringList &fields);
    void ExportRelations();
    void ExportOffers();
    void WriteOfferLines(const QString &action, const QString &offerKey);
    void CopyShopPhotos();
    // The photo of the product: its file name, whether it can be read, and
    // the width and height to write.
    void Photo(const QString &product, QString &path, QString &name, bool &readable, QString &width, QString &height);
    bool CopyPhoto(const QString &path, const QString &name);
    // After the file is in place.
    void CommitStates();
    // The file could not be moved into place: the earlier records go back.
    void RestoreEarlierFile();

    TExporteerIBS &m_job;
    // Full mode passes over the marks that say a record is unchanged, and takes the photos from
    // CopyShopPhotos instead of from the offer lines.
    const bool m_fullMode;
    TDbList m_tables;
    QString m_folder; // resolved, ending in "/"
    QString m_exportFile; // full name
    QString m_tempFile; // full name
    QFile m_out;
    QStringEncoder m_encoder { "windows-1252" };
    bool m_hadEarlierFile = false;
    // Length in bytes before this run appended anything; RestoreEarlierFile cuts back to it.
    qint64 m_earlierSize = 0;
    // Gathered over all offer lines, so the user gets one message instead of one for each photo.
    bool m_photoCopyFailed = false;
    std::vector<TRelationState> m_relations;
    std::vector<TOfferState> m_offers;
};

void TExporteerIBS::TRun::Write(const QStringList &fields)
{
    QByteArray bytes = m_encoder.encode(fields.join(kSeparator));
    bytes += "\r\n";
    // A short write throws, which ends the run in Execute and takes all its records off again.
    if (m_out.write(bytes) != bytes.size())
        Fail(u"schrijven in "_s + m_tempFile + u" mislukt: "_s + m_out.errorString());
    // Execute uses this count to decide whether there is anything to move into place or to report.
    ++m_job.m_recordsWritten;
}

void TExporteerIBS::TRun::Execute()
{
    QString folder;
    QString fileName;
    {
        // If the settings cannot be opened both names stay empty, and the run ends with the same
        // message as for settings left blank.
        table_use::TTableUse settings(m_job.m_owner, nullptr, TableIdINSTEL);
        if (settings) {
            folder = GetIbsExportDir(settings.Table());
            fileName = GetIbsExportFile(settings.Table());
        }
    }
    if (IsBlank(folder) || IsBlank(fileName)) {
        ShowError(u"Directory exportbestanden IBS en/of Exportbestand IBS niet opgegeven in systeeminstellingen"_s);
        return;
    }
    m_folder = IncludeTrailingPathDelimiter(plonix::os::ResolvePath(folder));
    m_exportFile = plonix::os::ResolvePath(m_folder, fileName);
    try {
        // The temporary name lies beside the export file: the move into place
        // is then one rename, and the upload never sees half a file.
        {
            QTemporaryFile reserve(m_folder + u".EXPXXXXXX.tmp"_s);
            if (!reserve.open()) {
                ShowError(u"Export mislukt. Exportbestand kon niet verplaatst worden naar een tijdelijk bestand."_s,
                    { reserve.errorString() });
                return;
            }
            m_tempFile = reserve.fileName();
            reserve.setAutoRemove(false);
        }
        // Only the unique name is wanted. The placeholder itself has to go, because QFile::rename
        // refuses a target that exists.
        QFile::remove(m_tempFile);
        if (QFileInfo(m_exportFile).isFile()) {
            // Measured before the rename and before the first append, so it covers the earlier
            // records exactly.
            m_earlierSize = QFileInfo(m_exportFile).size();
            // The earlier file itself becomes the temporary file, so its records stay in front and
            // those of this run follow them.
            if (!QFile::rename(m_exportFile, m_tempFile)) {
                ShowError(u"Export mislukt. Exportbestand kon niet verplaatst worden naar een tijdelijk bestand."_s);
                return;
            }
            m_hadEarlierFile = true;
        }
    } catch (const std::exception &error) {
        ShowError(
            u"De volgende fatale fout is opgetreden bij exporteren naar IBS: "_s + QString::fromUtf8(error.what()));
        return;
    }

    bool failed = false;
    try {
        m_out.setFileName(m_tempFile);
        // Append continues behind the earlier records, or starts a new file when there were none.
        if (!m_out.open(QIODevice::WriteOnly | QIODevice::Append))
            Fail(u"openen van "_s + m_tempFile + u" mislukt: "_s + m_out.errorString());
        // Passwords: for the owner's eyes only, also in an earlier file.
        m_out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const bool opened = OpenDbfTbls(m_job.m_owner,
            { TTableSpec(TableIdRELATIE), TTableSpec(TableIdPROD), TTableSpec(TableIdAANB), TTableSpec(TableIdAANBR),
                TTableSpec(TableIdAANBRS), TTableSpec(TableIdAANBRPR), TTableSpec(TableIdVBNPGRP),
                TTableSpec(TableIdVBNPROD), TTableSpec(TableIdRELMCD), TTableSpec(TableIdVALUTA),
                TTableSpec(TableIdINSTEL), TTableSpec(TableIdFOTO) },
            false, m_tables);
        if (!opened) {
            ShowError(kTablesNotOpened);
        } else {
            ExportRelations();
            // A cancel is not a failure: whatever was written up to here is still moved into place
            // and its states are stored.
            if (!Cancelled()) {
                ExportOffers();
                if (m_photoCopyFailed)
                    ShowError(u"Kopieren van één of meerdere foto's naar de 'Exportmap voor IBS' is mislukt."_s);
                if (m_fullMode && !Cancelled())
                    CopyShopPhotos();
            }
        }
        // QFile buffers its writes, so a full disk may show only here. It has to be noticed before
        // the file is moved and the states are stored.
        if (!m_out.flush())
            Fail(u"schrijven in "_s + m_tempFile + u" mislukt: "_s + m_out.errorString());
    } catch (const std::exception &error) {
        ShowError(
            u"De volgende fatale fout is opgetreden bij exporteren naar IBS: "_s + QString::fromUtf8(error.what()));
        failed = true;
    }
    m_out.close();

    if (failed) {
        // Nothing of this run is promised: the earlier records go back and
        // the next export writes these again.
        RestoreEarlierFile();
        m_tables.CloseAll();
        return;
    }
    // An earlier file goes back even when this run added nothing. Only without records and without
    // an earlier file is the temporary file an empty one that can go.
    if (m_job.m_recordsWritten > 0 || m_hadEarlierFile) {
        // Called when the file is complete and closed but does not yet have its final name.
        if (m_job.m_beforeMove)
            m_job.m_beforeMove();
        // QFile::rename never replaces a file that appeared meanwhile.
        if (!QFile::rename(m_tempFile, m_exportFile)) {
            // New records have to come off again, since their states will not be stored. Without
            // new records the file holds just the earlier ones, and the message tells where they
            // are.
            if (m_job.m_recordsWritten > 0) {
                RestoreEarlierFile();
            } else {
                ShowError(kMoveBackFailed, { u"De eerdere exportrecords staan in "_s + m_tempFile });
            }
        } else {
            CommitStates();
        }
    } else {
        // A run without a progress window ends silently when there is nothing to export.
        if (m_job.m_busy)
            ShowError(u"Geen relatie(s), artikellijstregels of foto's aangetroffen om te exporteren"_s);
        QFile::remove(m_tempFile);
    }
    m_tables.CloseAll();
}

void TExporteerIBS::TRun::RestoreEarlierFile()
{
    // Without an earlier file everything in the temporary file belongs to this run, so it can be
    // deleted whole.
    if (!m_hadEarlierFile) {
        QFile::remove(m_tempFile);
        if (m_job.m_recordsWritten > 0)
            ShowError(kMoveBackFailed);
        return;
    }
    // The records of this run come off again; the earlier ones stay whole.
    const bool cut = QFile::resize(m_tempFile, m_earlierSize);
    // With 500 bytes of earlier records and 200 new ones the file is cut back to 500 and renamed.
    // If the cut fails the rename is not tried, as that would put out records of a failed run; the
    // message then names the file that holds the earlier records.
    if (cut && QFile::rename(m_tempFile, m_exportFile)) {
        if (m_job.m_recordsWritten > 0)
            ShowError(kMoveBackFailed);
        return;
    }
    ShowError(kMoveBackFailed, { u"De eerdere exportrecords staan in "_s + m_tempFile });
}

void TExporteerIBS::TRun::ExportRelations()
{
    TDbfTb &relations = T(TableIdRELATIE);
    relations.SetIndexNr(0);
    const qint64 total = relations.Engine().RecordCount();
    Step(0, total, u"Klaarzetten relatiegegevens voor upload naar IBS"_s);
    qint64 position = 0;
    for (relations.First(); !relations.Eof() && !Cancelled(); relations.Next()) {
        Step(++position, total);
        // CommitStates writes this "N", so a normal run passes over a relation until the field
        // gets another value.
        if (!m_fullMode && relations.GetFieldText(60).trimmed() == u"N"_s)
            continue;
        const QString login = TrimRightSpaces(relations.GetFieldText(57));
        const QString password = TrimRightSpaces(relations.GetFieldText(58));
        const QString email = TrimRightSpaces(relations.GetFieldText(59));
        const QString oldLogin = TrimRightSpaces(relations.GetFieldText(61));
        const QString oldPassword = TrimRightSpaces(relations.GetFieldText(62));
        const QString number = TrimLeftSpaces(relations.GetFieldText(1));
        const QString name = TrimRightSpaces(relations.GetFieldText(3));
        const bool complete = !login.isEmpty() && !password.isEmpty() && !email.isEmpty();
        const bool neverExported = oldLogin.isEmpty() && oldPassword.isEmpty();
        TRelationState state { relations.GetFieldPadded(1), QString(), QString(), QString() };
        bool changed = false;
        // The old login and password are withdrawn when either differs from the current one. Old
        // "k1" with "p1" and new "k1" with "p2" give a "Del" with p1, followed by an "Add" with
        // p2. A changed e-mail address alone gives just the "Add".
        if (!neverExported && !(oldLogin == login && oldPassword == password)) {
            Write({ u"Klant"_s, u"Del"_s, Clean(oldLogin), Clean(oldPassword), Clean(name), Clean(number),
                Clean(email) });
            changed = true;
        }
        // An "Add" needs all three values. If the login was emptied after an earlier export, only
        // the "Del" above is written and the state keeps its empty values.
        if (complete) {
            Write({ u"Klant"_s, u"Add"_s, Clean(login), Clean(password), Clean(name), Clean(number), Clean(email) });
            state.login = relations.GetFieldPadded(57);
            state.password = relations.GetFieldPadded(58);
            state.email = relations.GetFieldPadded(59);
            changed = true;
        }
        // A relation without a record is not remembered, so its fields stay untouched.
        if (changed)
            m_relations.push_back(state);
    }
}

void TExporteerIBS::TRun::ExportOffers()
{
    TDbfTb &offers = T(TableIdAANB);
    TDbfTb &mailCodes = T(TableIdRELMCD);
    offers.SetIndexNr(0);
    const qint64 total = offers.Engine().RecordCount();
    Step(0, total, u"Klaarzetten aanbiedingen voor upload naar IBS"_s);
    qint64 position = 0;
    // Cancelling is looked at between offers only, so an offer that was begun is written with all
    // its members and lines before its state is remembered.
    for (offers.First(); !offers.Eof() && !Cancelled(); offers.Next()) {
        Step(++position, total);
        if (IsBlank(offers.GetFieldText(1) + offers.GetFieldText(2)))
            continue;
        const bool published = offers.GetFieldText(19).trimmed() == u"J"_s;
        const bool uploaded = !IsBlank(offers.GetFieldText(20)) || !IsBlank(offers.GetFieldText(21));
        QString action;
        // An offer no longer published is withdrawn if it has an upload date or time. A published
        // one is sent in full mode, when its date or time is missing, or when field 22 is not "N".
        // So published, with date and time and "N", is skipped in a normal run.
        if (!published && uploaded)
            action = u"Del"_s;
        else if (published
            && (m_fullMode || IsBlank(offers.GetFieldText(20)) || IsBlank(offers.GetFieldText(21))
                || offers.GetFieldText(22).trimmed() != u"N"_s))
            action = u"Add"_s;
        else
            continue;
        // Both parts keep their padding, because WriteOfferLines compares this key with the padded
        // first field of the offer lines.
        const QString offerKey = offers.GetFieldPadded(1) + offers.GetFieldPadded(2);
        const QString group = offers.GetFieldPadded(18);
        QString currencyCode;
        CurrencyExportCode(m_tables.GetTable(TableIdVALUTA), offers.GetFieldPadded(9), currencyCode);
        const QStringList offerTexts { Clean(TrimRightSpaces(offers.GetFieldText(15))),
            Clean(TrimRightSpaces(offers.GetFieldText(12))), Clean(TrimRightSpaces(offers.GetFieldText(13))),
            Clean(TrimRightSpaces(offers.GetFieldText(14))), Clean(TrimRightSpaces(offers.GetFieldText(9))),
            Clean(TrimRightSpaces(currencyCode)) };
        // The members of the buyers' group in relation order.
        QStringList members;
        mailCodes.SetIndexNr(1);
        for (mailCodes.First(); !mailCodes.Eof(); mailCodes.Next()) {
            // Both sides are padded, so the group codes compare at equal width.
            if (!IsBlank(mailCodes.GetFieldText(1)) && mailCodes.GetFieldPadded(2) == group)
                members << TrimLeftSpaces(mailCodes.GetFieldText(1));
        }
        // Every member gets a heading of its own followed by all the lines: 3 members and 10 lines
        // make 33 records.
        for (const QString &member : members) {
            Write(QStringList { u"AKop"_s, action, offerKey, Clean(member) } + offerTexts);
            WriteOfferLines(action, offerKey);
        }
        TOfferState state { offers.GetFieldPadded(1), offers.GetFieldPadded(2), action == u"Del"_s, QString(),
            QString() };
        // The moment of writing is stored, not that of the later commit.
        if (!state.withdrawn) {
            state.date = QDate::currentDate().toString(u"dd-MM-yy"_s);
            state.time = QTime::currentTime().toString(u"hh:mm"_s);
        }
        m_offers.push_back(state);
    }
}

void TExporteerIBS::TRun::WriteOfferLines(const QString &action, const QString &offerKey)
{
    TDbfTb &lines = T(TableIdAANBR);
    TDbfTb &products = T(TableIdPROD);
    lines.SetIndexNr(1);
    // Starts at the first line of the offer and stops at the first other key, which also covers an
    // offer without lines. Nothing inside the loop may move this table.
    for (lines.GoToFirstWithLeadingKey(offerKey); !lines.Eof() && lines.GetFieldPadded(1) == offerKey; lines.Next()) {
        const QString lineNumber = lines.GetFieldPadded(2);
        const QString product = lines.GetFieldPadded(3);
        const QString vbnCode = GetProductVbnCode(&products, product);
        // The description is reached in steps: product to VBN code, code to product group, group
        // to description.
        const QString groupDescription = TrimRightSpaces(GetVbnProductGroupDescription(
            m_tables.GetTable(TableIdVBNPGRP), GetVbnProductGroup(m_tables.GetTable(TableIdVBNPROD), vbnCode)));
        QString path, name, width, height;
        bool readable = false;
        Photo(product, path, name, readable, width, height);
        // The mark in field 75 asks for a new copy. It is cleared right after a successful one, so
        // the same product under the next member or offer is not copied again; after a failure it
        // stays for a later run.
        if (!m_fullMode && readable && IsProductField75Yes(&products, product)) {
            if (CopyPhoto(path, name))
                SetProductField75(&products, product, u"N"_s);
            else
                m_photoCopyFailed = true;
        }
        QString sorts[2];
        TDbfTb &characteristics = T(TableIdAANBRS);
        for (int i = 0; i < 2; ++i) {
            // A characteristic that is not found leaves its place empty, so the fields behind it
            // keep their position.
            if (Find(characteristics, { offerKey, lineNumber, i == 0 ? u"S01"_s : u"S02"_s }))
                sorts[i] = TrimLeftSpaces(characteristics.GetFieldText(4));
        }
        double price004 = 0;
        double price005 = 0;
        GetOfferLinePrices(
            m_job.m_owner, m_tables.GetTable(TableIdAANBRPR), OfferLineKey(offerKey, lineNumber), price004, price005);
        const double unitPrice = lines.GetFieldNumber(13);
        // A price of 0 means that the line has none of its own, and the unit price takes its
        // place: unit price 1.25 with prices 0 and 1.10 gives 1.25 and 1.10.
        auto price
            = [unitPrice](double value) { return TrimLeftSpaces(FormatFixed(value == 0 ? unitPrice : value, 0, 2)); };
        // A field is known by its position alone, so empty values are written too and the order
        // must not change.
        Write({ u"AReg"_s, action, offerKey, TrimLeftSpaces(lines.GetFieldText(2)), Clean(groupDescription),
            Clean(TrimLeftSpaces(lines.GetFieldText(3))), Clean(TrimRightSpaces(lines.GetFieldText(4))), Clean(name),
            width, height, TrimLeftSpaces(lines.GetFieldText(6)), sorts[0], sorts[1],
            TrimLeftSpaces(lines.GetFieldText(12)), TrimLeftSpaces(lines.GetFieldText(11)),
            TrimLeftSpaces(lines.GetFieldText(10)), price(price004), price(price005),
            Clean(TrimRightSpaces(lines.GetFieldText(15))) });
    }
}

void TExporteerIBS::TRun::Photo(
    const QString &product, QString &path, QString &name, bool &readable, QString &width, QString &height)
{
    TDbfTb &products = T(TableIdPROD);
    QString photoCode;
    // A blank or unknown product leaves the photo code empty, and the path is then asked for with
    // that empty code.
    if (!IsBlank(product) && Find(products, { product }))
        photoCode = products.GetFieldPadded(71);
    path = GetPhotoFilePath(m_tables.GetTable(TableIdINSTEL), m_tables.GetTable(TableIdFOTO), photoCode);
    name = QFileInfo(path).fileName();
    readable = false;
    const QSize size = name.isEmpty() ? QSize() : ReadablePhotoSize(path);
    if (size.isValid()) {
        readable = true;
        width = QString::number(size.width());
        height = QString::number(size.height());
        return;
    }
    // A photo that has a name but cannot be read gets 200 by 200; without a name both sizes stay
    // empty.
    width = name.isEmpty() ? QString() : u"200"_s;
    height = width;
}

bool TExporteerIBS::TRun::CopyPhoto(const QString &path, const QString &name)
{
    // Written aside and renamed: a copy in the folder is whole or the old one.
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const QString target = m_folder + name;
    // A photo that already lies in the export folder counts as copied. A target that does not
    // exist yet has an empty canonical path, so it cannot match the source that was just opened.
    if (QFileInfo(target).canonicalFilePath() == QFileInfo(path).canonicalFilePath())
        return true;
    QSaveFile copy(target);
    if (!copy.open(QIODevice::WriteOnly))
        return false;
    // Copies in blocks of 1 MiB. Each early return skips the commit, upon which QSaveFile drops
    // its partial copy and leaves an existing target as it was.
    while (!source.atEnd()) {
        const QByteArray block = source.read(1 << 20);
        if (block.isEmpty() && source.error() != QFileDevice::NoError)
            return false;
        if (copy.write(block) != block.size())
            return false;
    }
    return copy.commit();
}

void TExporteerIBS::TRun::CopyShopPhotos()
{
    TDbfTb &products = T(TableIdPROD);
    products.SetIndexNr(0);
    for (products.First(); !products.Eof() && !Cancelled(); products.Next()) {
        // Only products with "J" in field 76 take part, whether or not they occur in an offer.
        if (products.GetFieldText(76).trimmed() != u"J"_s)
            continue;
        const QString path = GetPhotoFilePath(
            m_tables.GetTable(TableIdINSTEL), m_tables.GetTable(TableIdFOTO), products.GetFieldPadded(71));
        const QString name = QFileInfo(path).fileName();
        if (name.isEmpty() || !ReadablePhotoSize(path).isValid())
            continue;
        // The mark in field 75 is cleared only after a complete copy; otherwise it keeps its
        // value.
        if (CopyPhoto(path, name))
            products.SetFieldAndPost(75, u"N"_s);
        QCoreApplication::processEvents();
    }
}

void TExporteerIBS::TRun::CommitStates()
{
    QStringList failures;
    TDbfTb &relations = T(TableIdRELATIE);
    // Each record has its own try, so one that cannot be edited does not keep the others from
    // being updated.
    for (const TRelationState &state : m_relations) {
        try {
            // A relation that has disappeared since the export is passed over and not counted as a
            // failure.
            if (!Find(relations, { state.relation }))
                continue;
            relations.EditWithRetry(2000);
            relations.SetFieldText(60, u"N"_s);
            // After a "Del" alone these values are empty, so the next export takes the relation as
            // never exported and does not withdraw it twice.
            relations.SetFieldText(61, state.login);
            relations.SetFieldText(62, state.password);
            relations.SetFieldText(63, state.email);
            relations.Post();
        } catch (const std::exception &error) {
            // Drops the unfinished edit before the loop moves on to another record.
            relations.Cancel();
            failures << u"Relatie "_s + TrimLeftSpaces(state.relation) + u": "_s + QString::fromUtf8(error.what());
        }
    }
    TDbfTb &offers = T(TableIdAANB);
    for (const TOfferState &state : m_offers) {
        try {
            if (!Find(offers, { state.company, state.number }))
                continue;
            offers.EditWithRetry(2000);
            // Together with the date and time below, this "N" makes a normal run skip a published
            // offer. For a withdrawn one the empty date and time prevent a second "Del".
            offers.SetFieldText(22, u"N"_s);
            offers.SetFieldText(20, state.date);
            offers.SetFieldText(21, state.time);
            offers.Post();
        } catch (const std::exception &error) {
            offers.Cancel();
            failures << u"Aanbieding "_s + TrimLeftSpaces(state.company) + TrimLeftSpaces(state.number) + u": "_s
                    + QString::fromUtf8(error.what());
        }
    }
    // The file is out; a record that kept its old state is sent again next
    // time, which the web shop takes as an update.
    for (const QString &failure : failures)
        WriteMessageToLogFile(u"Export IBS: exportstatus niet bijgewerkt, "_s + failure);
}

TExporteerIBS::TExporteerIBS(QObject *owner)
    : m_owner(owner)
{
}

TExporteerIBS::~TExporteerIBS() = default;

// Only prepares the progress window and keeps one that exists; the export itself is done by
// WriteExportFile.
bool TExporteerIBS::Run(bool showBusy)
{
    if (showBusy && !m_busy)
        m_busy = std::make_unique<TProgressScope>(u"Exporteren IBS gegevens"_s);
    return true;
}

void TExporteerIBS::WriteExportFile(bool fullMode)
{
    // Cancel and count are reset here, so one exporter can write several times while each TRun
    // starts with empty lists.
    m_cancelled = false;
    m_recordsWritten = 0;
    TRun run(*this, fullMode);
    run.Execute();
}

bool StartIbsExport(QObject *owner, const QString &answer91)
{
    // False means that the user declined. True says only that the export was carried out; its
    // errors have been shown along the way.
    if (AskYesNo(owner, 1, QString(), u"Beginnen met Klaarzetten gegevens voor IBS?"_s, kChoiceFirst) != kChoiceFirst)
        return false;
    TExporteerIBS exporter(owner);
    exporter.Run(true);
    // "A" in either case, with or without spaces around it, chooses full mode; any other answer
    // exports the changes only.
    exporter.WriteExportFile(answer91.trimmed().toUpper() == u"A"_s);
    return true;
}
