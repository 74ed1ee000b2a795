#include "printing/layout_copy.h"

#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "platform/dbase/table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kEditTimeoutMs = 3000;
// The message window's teal (blue-green-red order of the colour values).
constexpr TColor kMessageTeal = 0x808000;

struct TLayoutKey {
    QString part1;
    QString part2;
};

// The file as it exists in its folder, matched without regard to case; the
// given spelling when there is none.
QString ExistingSpelling(const QString &path)
{
    const QFileInfo info(path);
    if (info.exists()) {
        return info.absoluteFilePath();
    }
    const QDir folder = info.absoluteDir();
    const QStringList entries = folder.entryList(QDir::Files);
    for (const QString &entry : entries) {
        if (entry.compare(info.fileName(), Qt::CaseInsensitive) == 0) {
            return folder.filePath(entry);
        }
    }
    return info.absoluteFilePath();
}

bool FindLayout(TDbfTb &table, const TLayoutKey &key, bool indexed)
{
    if (indexed) {
        const QString values[2] = { key.part1, key.part2 };
        return table.FindKeyFields(values, TKeyFields { 2, 1, 2 }) && table.GetFieldPadded(1) == key.part1
            && table.GetFieldPadded(2) == key.part2;
    }
    // A layout file from elsewhere may come without its index: a walk.
    table.SetIndexNr(0);
    for (table.First(); !table.Eof(); table.Next()) {
        if (table.GetFieldPadded(1) == key.part1 && table.GetFieldPadded(2) == key.part2) {
            return true;
        }
    }
    return false;
}

QString LayoutText(const QString &kind, const TLayoutKey &key, const char *tail)
{
    return kind + u"-LayOut  "_s + key.part1 + u"-"_s + key.part2 + QString::fromUtf8(tail);
}

// Steps 3 and 4 of a copy, the same in both directions: the target record
// found or made, the fields from 3 on copied. 1 copied, 0 kept (the user
// said no), -1 failed.
int CopyRecord(
    TDbfTb &source, TDbfTb &target, bool targetIndexed, const TLayoutKey &key, const QString &kind, bool silent)
{
    if (FindLayout(target, key, targetIndexed)) {
        if (!silent
            && AskYesNo(nullptr, 2, QString(), u"Bestaande "_s + LayoutText(kind, key, "  Vervangen ?"), 2)
                != kChoiceFirst) {
            return 0;
        }
    } else {
        TStrList keyValues;
        keyValues.Put(1, key.part1);
        keyValues.Put(2, key.part2);
        target.WriteListToFreeRecord(keyValues, 2, TKeyFields { 2, 1, 2 });
    }
    if (!FindLayout(target, key, targetIndexed)) {
        if (!silent) {
            ShowMessageWindow(u"Kopieëren LayOut Niet gelukt"_s, 0);
        }
        return -1;
    }
    target.EditWithRetry(kEditTimeoutMs);
    const int last = std::min(source.FieldCount(), target.FieldCount());
    for (int field = 3; field <= last; ++field) {
        target.SetFieldText(field, source.GetFieldText(field));
    }
    target.Post();
    return 1;
}

// Replaces the files of the table at path by the work copies (companions
// first, the table itself last); false when one could not be renamed.
bool ReplaceByWorkCopies(const QString &path, const QString &workPath)
{
    using plonix::dbase::DbfTable;
    const std::pair<QString, QString> files[] = {
        { DbfTable::IndexPathFor(workPath), DbfTable::IndexPathFor(path) },
        { DbfTable::MemoPathFor(workPath), DbfTable::MemoPathFor(path) },
        { workPath, path },
    };
    for (const auto &[from, to] : files) {
        if (!QFileInfo::exists(from)) {
            continue;
        }
        const QString target = ExistingSpelling(to);
        if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(target).constData()) != 0) {
            return false;
        }
    }
    return true;
}

bool CopyIntoWorkFolder(const QString &path, const QString &workPath)
{
    using plonix::dbase::DbfTable;
    const std::pair<QString, QString> files[] = {
        { path, workPath },
        { DbfTable::MemoPathFor(path), DbfTable::MemoPathFor(workPath) },
        { DbfTable::IndexPathFor(path), DbfTable::IndexPathFor(workPath) },
    };
    for (const auto &[from, to] : files) {
        const QString existing = ExistingSpelling(from);
        if (!QFileInfo::exists(existing)) {
            continue;
        }
        if (!QFile::copy(existing, to)) {
            return false;
        }
    }
    return true;
}

bool MakeEmptyLayoutTable(const QString &tableName, const QString &workPath)
{
    plonix::dbase::TableDefinition definition;
    if (!FieldDefsFromDictionary(tableName, definition.fields)) {
        return false;
    }
    IndexDefsFromDictionary(tableName, definition.indexes);
    try {
        plonix::dbase::DbfTable::Create(workPath, definition);
    } catch (const std::exception &) {
        return false;
    }
    return true;
}

void ReportCopied(bool silent, const QString &kind, const TLayoutKey &key)
{
    if (!silent) {
        ShowColouredMessageWindow(LayoutText(kind, key, "  Gekopieerd"), kMessageTeal, 0);
    }
}

void ReportFile(bool silent, const QString &path)
{
    if (!silent) {
        ShowFileNotOpened(QDir::toNativeSeparators(path));
    }
}

} // namespace

bool CopyLayout(const QString &fileName, const QString &layoutKey, TLayoutCopyDirection direction, bool silent)
{
    const bool import = direction == TLayoutCopyDirection::Inward;
    const QFileInfo info(fileName.trimmed());
    const QString upperName = info.fileName().toUpper();
    QString tableName;
    QString kind;
    int tableId = 0;
    if (upperName == QLatin1String("FORMLR.DBF")) {
        tableName = u"FORMLR"_s;
        kind = u"Formulier"_s;
        tableId = TableIdFORMLR;
    } else if (upperName == QLatin1String("ETIKS.DBF")) {
        tableName = u"ETIKS"_s;
        kind = u"Etiket"_s;
        tableId = TableIdETIKS;
    } else {
        return true;
    }
    TDbList tables;
    if (!OpenDbfTbls(nullptr, { TTableSpec(tableId) }, true, tables) || tables.GetTable(tableId) == nullptr) {
        return false;
    }
    TDbfTb &own = *tables.GetTable(tableId);
    own.SetIndexNr(1);
    TLayoutKey key;
    const int width1 = own.FieldSize(1);
    const int width2 = own.FieldSize(2);
    key.part1 = PadRight(layoutKey.left(width1), std::uint16_t(width1), QLatin1Char(' '));
    key.part2 = PadRight(layoutKey.mid(width1, 12), std::uint16_t(width2), QLatin1Char(' ')).left(width2);
    const QString path = ExistingSpelling(info.absoluteFilePath());

    try {
        if (import) {
            TDbfTb other;
            other.SetDatabaseName(QFileInfo(path).absolutePath());
            other.SetTableName(QFileInfo(path).fileName());
            if (!other.TryOpen()) {
                ReportFile(silent, path);
                return false;
            }
            if (!FindLayout(other, key, false)) {
                if (!silent) {
                    ShowMessageWindow(LayoutText(kind, key, "  Niet Gevonden"), 0);
                }
                return false;
            }
            const int copied = CopyRecord(other, own, true, key, kind, silent);
            if (copied > 0) {
                ReportCopied(silent, kind, key);
            }
            return copied >= 0;
        }

        if (!FindLayout(own, key, true)) {
            if (!silent) {
                ShowMessageWindow(LayoutText(kind, key, "  Niet Gevonden"), 0);
            }
            return false;
        }
        const QString folder = QFileInfo(path).absolutePath();
        if (!QFileInfo(folder).isDir()) {
            ReportFile(silent, path);
            return false;
        }
        QTemporaryDir work(QDir(folder).filePath(u".layout-XXXXXX"_s));
        if (!work.isValid()) {
            ReportFile(silent, path);
            return false;
        }
        const QString workPath = QDir(work.path()).filePath(QFileInfo(path).fileName());
        const bool exists = plonix::dbase::DbfTable::Exists(path);
        if (exists ? !CopyIntoWorkFolder(path, workPath) : !MakeEmptyLayoutTable(tableName, workPath)) {
            ReportFile(silent, path);
            return false;
        }
        int copied = 0;
        {
            TDbfTb other;
            other.SetDatabaseName(work.path());
            other.SetTableName(QFileInfo(workPath).fileName());
            other.SetExclusive(true);
            if (!other.TryOpen()) {
                ReportFile(silent, path);
                return false;
            }
            copied = CopyRecord(own, other, false, key, kind, silent);
            other.Close();
        }
        if (copied < 0) {
            return false;
        }
        if (copied > 0 && !ReplaceByWorkCopies(path, workPath)) {
            if (!silent) {
                ShowMessageWindow(u"Kopieëren LayOut Niet gelukt"_s, 0);
            }
            return false;
        }
        if (copied > 0) {
            ReportCopied(silent, kind, key);
        }
        return true;
    } catch (const std::exception &error) {
        if (!silent) {
            ShowGlyphMessage(3, u"Kopieëren LayOut Niet gelukt"_s, QStringList { QString::fromUtf8(error.what()) }, 0);
        }
        return false;
    }
}
