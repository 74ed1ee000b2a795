/*
 * Reads the standard layouts from the .lay text files of a folder and adds those that are missing
 * to the tables FORMLR and ETIKS. InstallStandardLayouts first has ReadStandardLayouts parse the
 * whole folder, so an error in one file stops the work before a table is opened. It then hands the
 * layouts to InstallInTable, one table at a time. Failures travel back as false or an empty list
 * with a Dutch text, and exceptions from the table work are turned into the same form.
 */
#include "core/standard_layouts.h"

#include "core/tables/dbf_table.h"
#include "platform/dbase/dbase_error.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStringDecoder>

#include <array>
#include <exception>

namespace {

// Returns false so that a failing check can report and leave in one statement. With a null error
// the text is dropped.
bool StandardLayoutsFail(QString *error, const QString &text)
{
    if (error != nullptr)
        *error = text;
    return false;
}

// A line of blanks counts as empty. Empty lines between other lines stay, as they belong to the
// layout.
void DropTrailingEmptyLines(QStringList &lines)
{
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
}

// Reads one file into `layouts`; false with the reason.
bool ReadLayoutFile(const QString &path, std::vector<TStandardLayout> &layouts, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return StandardLayoutsFail(error, QStringLiteral("Het lay-outbestand ") + path + QStringLiteral(" kan niet gelezen worden."));
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(file.readAll());
    // Known only after decoding. Refusing the file keeps replacement characters for broken bytes
    // out of the tables.
    if (utf8.hasError())
        return StandardLayoutsFail(error, QStringLiteral("Het lay-outbestand ") + path + QStringLiteral(" is geen UTF-8-tekst."));
    QStringList all = text.split(QLatin1Char('\n'));
    enum class Part { None, Head, Definitions, Lines } part = Part::None;
    TStandardLayout *current = nullptr;
    auto where = [&path](int line) -> QString { return path + QLatin1Char(':') + QString::number(line); };
    for (int i = 0; i < all.size(); ++i) {
        QString line = all[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Tested before the current part is considered, so "===" starts a new layout even inside
        // VELDEN or REGELS. A content line can therefore not begin with "===" or "---".
        if (line.startsWith(QLatin1String("==="))) {
            const QStringList words = line.mid(3).trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const bool label = !words.isEmpty() && words[0] == QLatin1String("ETIKET");
            if (words.size() < 3 || (words[0] != QLatin1String("LAYOUT") && !label) || words[1].size() > 10 ||
                words[2].size() > 3)
                return StandardLayoutsFail(error, QStringLiteral("Ongeldige lay-outkop in ") + where(i + 1) + QStringLiteral(": ") + line);
            TStandardLayout layout;
            layout.table = label ? QStringLiteral("ETIKS") : QStringLiteral("FORMLR");
            layout.formCode = words[1];
            // The heading is split at blanks, so a blank within the code is written as "_". "===
            // LAYOUT FACT _1 Factuur A4" gives form code "FACT", layout code " 1" and description
            // "Factuur A4".
            layout.layoutCode = QString(words[2]).replace(QLatin1Char('_'), QLatin1Char(' '));
            layout.description = words.mid(3).join(QLatin1Char(' '));
            layout.source = where(i + 1);
            layouts.push_back(layout);
            // push_back may move the vector's elements and leave an earlier pointer dangling, so
            // the pointer is taken anew after each addition.
            current = &layouts.back();
            part = Part::Head;
            continue;
        }
        if (line.startsWith(QLatin1String("---"))) {
            const QString name = line.mid(3).trimmed();
            // Refusing a part without a heading before it guarantees that the Definitions and
            // Lines cases below have a layout to append to.
            if (current == nullptr || (name != QLatin1String("VELDEN") && name != QLatin1String("REGELS")))
                return StandardLayoutsFail(error, QStringLiteral("Ongeldige regel in ") + where(i + 1) + QStringLiteral(": ") + line);
            part = name == QLatin1String("VELDEN") ? Part::Definitions : Part::Lines;
            continue;
        }
        switch (part) {
        // Blank lines and lines starting with "#" are skipped here only; under VELDEN and REGELS
        // they are content.
        case Part::None:
        case Part::Head: {
            const QString trimmed = line.trimmed();
            if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
                break;
            const int is = trimmed.indexOf(QLatin1Char('='));
            const QString key = trimmed.left(is).trimmed().toUpper();
            const QString value = trimmed.mid(is + 1).trimmed();
            // Must come before the settings below: ahead of the first heading there is no layout
            // yet and current is null.
            if (part == Part::None || is < 0)
                return StandardLayoutsFail(error, QStringLiteral("Ongeldige regel in ") + where(i + 1) + QStringLiteral(": ") + line);
            if (key == QLatin1String("CPI"))
                current->cpi = value;
            else if (key == QLatin1String("LPI"))
                current->lpi = value;
            else if (key == QLatin1String("PRINTERKOLOM"))
                current->printerColumn = value;
            else if (key == QLatin1String("OMSCHRIJVING"))
                current->description = value;
            else if (current->table == QLatin1String("ETIKS") && key == QLatin1String("HOOGTE"))
                current->labelHeight = value;
            else if (current->table == QLatin1String("ETIKS") && key == QLatin1String("LINKS"))
                current->firstColumn = value;
            else if (current->table == QLatin1String("ETIKS") && key == QLatin1String("BREEDTE"))
                current->labelWidth = value;
            else if (current->table == QLatin1String("ETIKS") && key == QLatin1String("RIJEN"))
                current->rows = value;
            else if (current->table == QLatin1String("ETIKS") && key == QLatin1String("NAAST"))
                current->across = value;
            else
                return StandardLayoutsFail(error, QStringLiteral("Onbekende instelling in ") + where(i + 1) + QStringLiteral(": ") + line);
            break;
        }
        // Content is taken over untrimmed, so leading blanks keep their place.
        case Part::Definitions:
            current->definitions.append(line);
            break;
        case Part::Lines:
            current->lines.append(line);
            break;
        }
    }
    return true;
}

// Closes every line with CR LF, the last one too: "A" and "B" give "A\r\nB\r\n". No lines give an
// empty text.
QString MemoText(const QStringList &lines)
{
    return lines.isEmpty() ? QString() : lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// A setting the file does not give leaves the field as Append made it.
void SetWhenGiven(TDbfTb &table, int field, const QString &text)
{
    if (!text.isEmpty())
        table.SetFieldText(field, text);
}

// Adds the layouts of one layout table (`name`: FORMLR or ETIKS) that it
// does not hold yet.
bool InstallInTable(const QString &dataDirectory, const QString &name, const std::vector<const TStandardLayout *> &layouts,
                    QString *error, int *added)
{
    const bool label = name == QLatin1String("ETIKS");
    TDbfTb table;
    table.SetDatabaseName(dataDirectory);
    table.SetTableName(name + QStringLiteral(".DBF"));
    table.Open();
    // The highest field number written below is 13 for ETIKS and 8 for FORMLR, in both cases the
    // LPI value. A table with fewer fields is refused before a record is added.
    if (table.FieldCount() < (label ? 13 : 8))
        return StandardLayoutsFail(error, QStringLiteral("Het bestand ") + name +
                               QStringLiteral(" heeft een oude bestandsopbouw; de standaardlay-outs zijn niet geïnstalleerd."));
    table.SetIndexNr(1);
    for (const TStandardLayout *layout : layouts) {
        // The codes are padded with blanks to the width of their fields before the search; in a
        // field of 10, "FACT" gets six blanks.
        const std::array<QString, 2> key{layout->formCode.leftJustified(table.FieldSize(1), QLatin1Char(' ')),
                                         layout->layoutCode.leftJustified(table.FieldSize(2), QLatin1Char(' '))};
        // A record that exists is left untouched, even when its contents differ from the file.
        // Running the installation again therefore adds no duplicates and overwrites no changes.
        if (table.FindKeyValues(key))
            continue;
        table.Append();
        table.SetFieldText(1, layout->formCode);
        table.SetFieldText(2, layout->layoutCode);
        table.SetFieldText(3, layout->description);
        SetWhenGiven(table, 4, layout->printerColumn);
        SetWhenGiven(table, 5, layout->cpi);
        if (label) {
            SetWhenGiven(table, 6, layout->labelHeight);
            SetWhenGiven(table, 7, layout->firstColumn);
            SetWhenGiven(table, 8, layout->labelWidth);
            SetWhenGiven(table, 9, layout->rows);
            SetWhenGiven(table, 10, layout->across);
            table.SetFieldText(11, MemoText(layout->definitions));
            table.SetFieldText(12, MemoText(layout->lines));
            SetWhenGiven(table, 13, layout->lpi);
        } else {
            table.SetFieldText(6, MemoText(layout->definitions));
            table.SetFieldText(7, MemoText(layout->lines));
            SetWhenGiven(table, 8, layout->lpi);
        }
        table.Post();
        // Counted after Post, so the number covers stored records only, also when a later one
        // fails.
        if (added != nullptr)
            ++*added;
    }
    table.Close();
    return true;
}

}  // namespace

// Gives either all layouts of the folder or none. An empty result has two meanings, a failure or a
// folder without .lay files, and only the error text tells them apart.
std::vector<TStandardLayout> ReadStandardLayouts(const QString &folder, QString *error)
{
    std::vector<TStandardLayout> layouts;
    const QDir dir(folder);
    QSet<QString> keys;
    // Sorted by name, so the order of the layouts, and which of two duplicates is reported, does
    // not depend on the disk.
    for (const QString &name : dir.entryList({QStringLiteral("*.lay")}, QDir::Files, QDir::Name)) {
        std::vector<TStandardLayout> read;
        if (!ReadLayoutFile(dir.filePath(name), read, error))
            return {};
        for (TStandardLayout &layout : read) {
            DropTrailingEmptyLines(layout.definitions);
            DropTrailingEmptyLines(layout.lines);
            // The table is part of the key, so a form and a label may share the same codes. The
            // set spans all files, and the message names the place of the second occurrence.
            const QString key = layout.table + QLatin1Char('|') + layout.formCode + QLatin1Char('|') + layout.layoutCode;
            if (keys.contains(key)) {
                StandardLayoutsFail(error, QStringLiteral("De lay-out ") + layout.formCode + QLatin1Char(' ') + layout.layoutCode +
                                QStringLiteral(" staat twee keer in de standaardlay-outs (") + layout.source +
                                QStringLiteral(")."));
                return {};
            }
            keys.insert(key);
            layouts.push_back(std::move(layout));
        }
    }
    return layouts;
}

// Records added before a failure stay, and added keeps their count. FORMLR comes first, so when it
// fails ETIKS is not tried.
bool InstallStandardLayouts(const QString &dataDirectory, const QString &folder, QString *error, int *added)
{
    if (added != nullptr)
        *added = 0;
    QString readError;
    const std::vector<TStandardLayout> layouts = ReadStandardLayouts(folder, &readError);
    // Tested on the text, because a folder without layouts also gives an empty list and counts as
    // success.
    if (!readError.isEmpty())
        return StandardLayoutsFail(error, readError);
    for (const QString name : {QStringLiteral("FORMLR"), QStringLiteral("ETIKS")}) {
        std::vector<const TStandardLayout *> ofTable;
        for (const TStandardLayout &layout : layouts) {
            if (layout.table == name)
                ofTable.push_back(&layout);
        }
        // A table for which there are no layouts is not opened, so it need not exist.
        if (ofTable.empty())
            continue;
        try {
            if (!InstallInTable(dataDirectory, name, ofTable, error, added))
                return false;
        } catch (const plonix::dbase::DbaseError &e) {
            // Names the file the error itself carries, which can be another one than the table's
            // own DBF.
            return StandardLayoutsFail(error, QStringLiteral("De standaardlay-outs kunnen niet worden vastgelegd in ") + e.File() +
                                   QStringLiteral("."));
        } catch (const std::exception &) {
            // Folder and name are joined without a separator, so the text reads properly when
            // dataDirectory ends in "/".
            return StandardLayoutsFail(error, QStringLiteral("De standaardlay-outs kunnen niet worden vastgelegd in ") + dataDirectory +
                                   name + QStringLiteral(".DBF."));
        }
    }
    return true;
}
