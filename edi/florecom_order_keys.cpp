/*
 * Prepares the data's dictionary for longer order numbers and afterwards rewrites the stored keys
 * to match. RegisterFlorecomOrderConversions hands the steps to the update: the widening and the
 * new captions in the Prepare phase, the rewriting in the Convert phase. The two key steps share
 * no memory; the file FEORD.BRD carries the old widths from one to the other, and its presence
 * means that a conversion is still due. The conversion walks FEORD first, because that walk builds
 * the map of old to new keys by which the line tables are then rewritten.
 */
#include "edi/florecom_order_keys.h"

#include "core/globals.h"
#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <stdexcept>

using table_use::TTableUse;

namespace {

// The program version that brought the wider keys.
const char kVersion[] = "17.8.31.0";
// The version that gave FEORD fields 18 and 32 their captions.
const char kCaptionVersion[] = "17.8.32.0";

// The text travels as UTF-8 inside the exception, so whoever shows what() has to decode it as
// UTF-8.
[[noreturn]] void Raise(const QString &text)
{
    throw std::runtime_error(text.toUtf8().toStdString());
}

// The dictionary's name for a field: the number padded to three digits, so 3 gives "F003" and 17
// gives "F017".
QString FieldKind(int field)
{
    return QStringLiteral("F%1").arg(field, 3, 10, QLatin1Char('0'));
}

// The width the data's dictionary gives the field; 0 when it has no such field.
int DictionaryWidth(const QString &table, int field)
{
    // A successful seek leaves TheDictionaryTable standing on the field's record. The read below
    // and the write in WidenField both rely on that position.
    if (!SeekDictionary(table, FieldKind(field)))
        return 0;
    return int(std::lround(TextToFloat(TheDictionaryTable->GetFieldText(kDbfsVeldLengte))));
}

// Widens the field in the data's dictionary; a field as wide or wider stays.
void WidenField(const QString &table, int field, int width)
{
    // Besides the width, this call puts the dictionary on the record that is written below;
    // another seek in between would send the new width to the wrong field.
    const int current = DictionaryWidth(table, field);
    if (current == 0 || current >= width)
        return;
    // The width is stored right-aligned in three characters: 35 becomes " 35".
    TheDictionaryTable->SetFieldAndPost(kDbfsVeldLengte, PadLeft(QString::number(width), 3, QLatin1Char(' ')));
}

// Widths from before the widening; 0 means that no width was read.
struct TKeptWidths {
    int identification = 0;  // FEORD 2
    int number = 0;          // FEORD 3
};

// Reads lines of three words such as "FEORD 3 10". False when the file cannot be opened or does
// not give both widths above zero; `widths` may then be half filled.
bool ReadKeptWidths(const QString &path, TKeptWidths &widths)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QStringList lines = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QStringList parts = line.simplified().split(QLatin1Char(' '));
        if (parts.size() != 3 || parts[0] != QLatin1String("FEORD"))
            continue;
        // toInt answers 0 for text that is no number, so a damaged width fails the test at the
        // end.
        if (parts[1] == QLatin1String("2"))
            widths.identification = parts[2].toInt();
        else if (parts[1] == QLatin1String("3"))
            widths.number = parts[2].toInt();
    }
    return widths.identification > 0 && widths.number > 0;
}

// Field n of every used record of the table, rewritten by `change` where it
// answers another text. Natural order, so a changed key moves no cursor.
template <typename Change>
void RewriteField(TDbfTb &table, int n, Change change)
{
    table.SetIndexNr(0);
    for (table.First(); !table.Eof(); table.Next()) {
        // A blank first field marks a record that is not in use; it has no key to rewrite.
        if (IsBlank(table.GetFieldText(1)))
            continue;
        // The comparison is on the full field width, so `change` should answer padded text: a
        // shorter text counts as different and costs a write even when the content is the same.
        const QString value = table.GetFieldPadded(n);
        const QString changed = change(table, value);
        if (changed != value)
            table.SetFieldAndPost(n, changed);
    }
}

}  // namespace

QString FlorecomOrderKeyWidthsFile(const QString &dataDirectory)
{
    return QDir(dataDirectory).filePath(QStringLiteral("FEORD.BRD"));
}

// Works in an order that survives being broken off: the old widths are on disk before the first
// key field is widened, and a later run takes them from there.
bool WidenFlorecomOrderKeys(const QString &dataDirectory)
{
    if (!TheDictionaryTable || !TheDictionaryTable->Active())
        Raise(QStringLiteral("Het woordenboek is niet geopend; de FlorEcom-orders kunnen niet worden bijgewerkt."));
    const QString orders = QStringLiteral("FEORD");
    const int width2 = DictionaryWidth(orders, 2);
    const int width3 = DictionaryWidth(orders, 3);
    if (width2 == 0 || width3 == 0)
        return true;  // a dictionary without received orders

    // Done before the early return below, so the document types are also widened in data whose
    // order number is already wide enough.
    for (int field : {40, 44, 45, 46, 47, 48, 49})
        WidenField(orders, field, kFeOrderDocumentTypeWidth);

    const QString kept = FlorecomOrderKeyWidthsFile(dataDirectory);
    TKeptWidths old;
    // A file that is already there wins over the dictionary. After a broken-off run the dictionary
    // may say 35 for field 3 while the records still have the layout with 10.
    if (!ReadKeptWidths(kept, old)) {
        // No kept file and a number field of full width: there is no old layout to convert, and
        // without the file ConvertFlorecomOrderKeys does nothing.
        if (width3 >= kFeOrderNumberWidth)
            return true;
        // Kept before anything changes: the conversion needs the old layout
        // of field 2, also when this update breaks off and runs again.
        QSaveFile file(kept);
        const QByteArray content = QStringLiteral("FEORD 2 %1\nFEORD 3 %2\n").arg(width2).arg(width3).toLatin1();
        // QSaveFile puts the file under its name at commit, so a failed write leaves no half file
        // for the next run to read. Raising here also leaves the key fields as narrow as they
        // were.
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
            Raise(QStringLiteral("Bestand %1 kon niet worden aangemaakt.").arg(kept));
        old.identification = width2;
        old.number = width3;
    }

    // The sender's part keeps its width: field 2 grows as much as field 3.
    const int newWidth2 = old.identification + std::max(0, kFeOrderNumberWidth - old.number);
    // As an example, kept widths of 26 for field 2 and 10 for field 3 give a new field 2 of 26 +
    // (35 - 10) = 51.
    WidenField(orders, 3, kFeOrderNumberWidth);
    WidenField(orders, 2, newWidth2);
    // The line tables repeat the order's key as company, identification and buyer (FEORD 1, 2 and
    // 17), so their first field must hold the sum of those widths. A line key adds the line
    // number, FEORDR field 2.
    const int orderKey = DictionaryWidth(orders, 1) + newWidth2 + DictionaryWidth(orders, 17);
    const int lineKey = orderKey + DictionaryWidth(QStringLiteral("FEORDR"), 2);
    WidenField(QStringLiteral("FEORDR"), 1, orderKey);
    WidenField(QStringLiteral("FEORDC"), 1, orderKey);
    for (const char *table : {"FEORDS", "FEORDL", "FEORDRC"})
        WidenField(QString::fromLatin1(table), 1, lineKey);
    return true;
}

// Rewrites FEORD first and collects old and new keys on the way, then brings the line tables
// along. The kept file goes last, so a run that breaks off is done again from the start.
bool ConvertFlorecomOrderKeys(const QString &dataDirectory)
{
    const QString kept = FlorecomOrderKeyWidthsFile(dataDirectory);
    // Without the file no conversion is due.
    if (!QFileInfo::exists(kept))
        return true;
    TKeptWidths old;
    if (!ReadKeptWidths(kept, old))
        Raise(QStringLiteral("Bestand %1 is beschadigd; de FlorEcom-orders kunnen niet worden bijgewerkt.").arg(kept));

    TTableUse use(nullptr, nullptr, TableIdFEORD);
    if (!use)
        Raise(QStringLiteral("Het bestand FEORD kan niet worden geopend."));
    TDbfTb &orders = *use.Table();
    const int width1 = orders.FieldWidth(1);
    const int width2 = orders.FieldWidth(2);
    const int width3 = orders.FieldWidth(3);
    const int width4 = orders.FieldWidth(4);
    const int width17 = orders.FieldWidth(17);
    // What remains of the identification after number and version is the sender: with old widths
    // 26 and 10 and a version of 3 that is 13. The new layout must leave the same, as in 51 - 35 -
    // 3 = 13, or the parts would be cut in the wrong places.
    const int senderWidth = old.identification - old.number - width4;
    if (width3 < old.number || senderWidth != width2 - width3 - width4)
        Raise(QStringLiteral("FEORD heeft na de herstructurering niet de verwachte veldlengtes; de FlorEcom-orders "
                             "kunnen niet worden bijgewerkt."));

    // Old order key -> new order key, for the line tables.
    QHash<QString, QString> renamed;
    // Order keys in their final form, by which the walk over the line tables recognises records
    // that need no change.
    QSet<QString> current;
    // Three cases: an identification already in the new layout, one in the old layout, and one
    // built otherwise. In all three the old key goes into `renamed`, because the lines may still
    // carry it even when the order itself is done.
    RewriteField(orders, 2, [&](TDbfTb &table, const QString &identification) -> QString {
        const QString sender = identification.left(senderWidth);
        const QString number = table.GetFieldText(3).trimmed();
        const QString version = PadLeft(table.GetFieldText(4).trimmed(), std::uint16_t(width4), QLatin1Char(' '));
        // The identification the intake built from sender, number and
        // version, in the old widths and in the new.
        const QString oldLayout =
            sender + PadLeft(number.left(old.number), std::uint16_t(old.number), QLatin1Char(' ')) + version;
        // The number is right-aligned in its part. "12345" has 5 blanks before it in a part of 10
        // and 30 in a part of 35, so the old text cannot simply be padded at its end.
        const QString newLayout = sender + PadLeft(number, std::uint16_t(width3), QLatin1Char(' ')) + version;
        const QString company = table.GetFieldPadded(1);
        const QString buyer = table.GetFieldPadded(17);
        // Rebuilds the key exactly as long as the line tables held it, oldLength characters; a
        // different length would never be found in the lookup below.
        auto oldKey = [&](const QString &oldIdentification) -> QString {
            return company + PadRight(oldIdentification, std::uint16_t(old.identification), QLatin1Char(' '))
                                 .left(old.identification) +
                   buyer;
        };
        auto padded = [&](const QString &text) {
            return PadRight(text, std::uint16_t(width2), QLatin1Char(' ')).left(width2);
        };
        QString wide;
        if (identification == padded(newLayout)) {
            // Converted before this step broke off.
            wide = padded(newLayout);
            renamed.insert(oldKey(oldLayout), company + wide + buyer);
        } else if (identification.left(old.identification) == oldLayout &&
                   IsBlank(identification.mid(old.identification))) {
            // A value in the old layout fills the front of the widened field; the blank rest
            // confirms that nothing longer is stored there.
            wide = padded(newLayout);
            renamed.insert(oldKey(oldLayout), company + wide + buyer);
        } else {
            // Built some other way (the web shop's "IBS_ORDER" numbers): the
            // identification stays, only its key grows with the field.
            wide = identification;
            renamed.insert(oldKey(identification.left(old.identification)), company + wide + buyer);
        }
        current.insert(company + wide + buyer);
        return wide;
    });

    // Counts the characters at the front of a line table's key that belong to the order. What
    // follows them, the line number in FEORDS, FEORDL and FEORDRC, is carried over unchanged.
    const int oldLength = width1 + old.identification + width17;
    const int newLength = width1 + width2 + width17;
    for (int id : {TableIdFEORDR, TableIdFEORDC, TableIdFEORDS, TableIdFEORDL, TableIdFEORDRC}) {
        TTableUse lines(nullptr, nullptr, id);
        if (!lines)
            Raise(QStringLiteral("Het bestand %1 kan niet worden geopend.").arg(TableNameOf(id)));
        RewriteField(*lines.Table(), 1, [&](TDbfTb &, const QString &key) -> QString {
            // Tested before the lookup, so that a line converted in an earlier run is not given a
            // new front a second time.
            if (current.contains(key.left(newLength)))
                return key;
            const auto found = renamed.constFind(key.left(oldLength));
            if (found == renamed.constEnd())
                return key;  // a line without its order: nothing to follow
            return found.value() + key.mid(oldLength);
        });
    }

    // A failed removal matters just when the file is still there, since it would make the
    // conversion run again.
    if (!QFile::remove(kept) && QFileInfo::exists(kept))
        Raise(QStringLiteral("Bestand %1 kon niet worden verwijderd.").arg(kept));
    return true;
}

// A second run changes nothing, because the captions no longer read as the old ones. A field
// missing from the dictionary is passed over.
bool RenameFlorecomOrderFields()
{
    if (!TheDictionaryTable || !TheDictionaryTable->Active())
        Raise(QStringLiteral("Het woordenboek is niet geopend; de FlorEcom-orders kunnen niet worden bijgewerkt."));
    struct TCaption {
        int field;
        const char *then;
        const char *thenColumn;
        const char *now;
        const char *nowColumn;
    };
    // Field 32 is the test flag of the order, field 18 the mark of an order
    // still being read; a caption the installation changed itself stays.
    static const TCaption kCaptions[] = {
        {32, "Relatienummer koper", "Koper", "Testorder (J/N)", "Test"},
        {18, "Vrij veld", "Vrij", "Nog niet volledig ingelezen", "Onvolledig"},
    };
    for (const TCaption &caption : kCaptions) {
        if (!SeekDictionary(QStringLiteral("FEORD"), FieldKind(caption.field)))
            continue;
        // Both captions must still be the old ones; when one of them differs, neither is touched.
        if (TheDictionaryTable->GetFieldText(kDbfsOmschryvin).trimmed() != QLatin1String(caption.then) ||
            TheDictionaryTable->GetFieldText(kDbfsKolomSchr).trimmed() != QLatin1String(caption.thenColumn))
            continue;
        // Both texts go into one edit, so the record is posted with the two new captions together.
        TheDictionaryTable->EditWithRetry(2000);
        TheDictionaryTable->SetFieldText(kDbfsOmschryvin, QString::fromLatin1(caption.now));
        TheDictionaryTable->SetFieldText(kDbfsKolomSchr, QString::fromLatin1(caption.nowColumn));
        TheDictionaryTable->Post();
    }
    return true;
}

// The widening has to stand in Prepare and the rewriting in Convert: the rewriting measures the
// restructured FEORD.
void RegisterFlorecomOrderConversions(TVersionConversionRegistry &registry)
{
    if (!registry.Contains(QStringLiteral("RenameFlorecomOrderFields"))) {
        registry.Register({QStringLiteral("RenameFlorecomOrderFields"), QString::fromLatin1(kCaptionVersion),
                           TConversionPhase::Prepare, [] { return RenameFlorecomOrderFields(); }});
    }
    // Read when a step runs; a value taken here would fix the directory at the moment of
    // registration.
    const auto directory = [] { return DataDirectory; };
    if (!registry.Contains(QStringLiteral("WidenFlorecomKeys"))) {
        registry.Register({QStringLiteral("WidenFlorecomKeys"), QString::fromLatin1(kVersion),
                           TConversionPhase::Prepare, [directory] { return WidenFlorecomOrderKeys(directory()); }});
    }
    if (!registry.Contains(QStringLiteral("ConvertFlorecomKeys"))) {
        registry.Register({QStringLiteral("ConvertFlorecomKeys"), QString::fromLatin1(kVersion),
                           TConversionPhase::Convert, [directory] { return ConvertFlorecomOrderKeys(directory()); }});
    }
}
