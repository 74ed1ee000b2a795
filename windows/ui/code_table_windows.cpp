/*
 * Builds a record window for a table from its field count alone, without code per table. Both
 * classes pass through the protected constructor into Build, which opens the table, lists its
 * fields, initialises the worker, lays out the fields and then either loads a record or adds
 * search buttons. Each step relies on the one before, and the first failure ends the sequence.
 * BindCodeTableClasses makes the two classes available by name.
 */
#include "windows/ui/code_table_windows.h"

#include "windows/ui/child_window.h"
#include "windows/ui/edit_class_registry.h"

#include <numeric>

TStdMut::TStdMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
                 const QString &caption, const QStringList &keyValues, int keyCount, quint16 kindWord,
                 TOnChosen onChosen)
    : TStdMut(owner, maker, top, left, tableId, openMode, caption, keyValues, keyCount, kindWord,
              std::move(onChosen), 0.0)
{
}

TStdMut::TStdMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
                 const QString &caption, const QStringList &keyValues, int keyCount, quint16 kindWord,
                 TOnChosen onChosen, double codeWidthFactor)
    : TAlgMut(owner)
{
    // A constructor cannot return a failure, so a failed Build shows itself to the caller as a
    // closed window.
    if (!Build(maker, top, left, tableId, openMode, caption, keyValues, keyCount, kindWord, std::move(onChosen),
               codeWidthFactor))
        Venster->close();
}

bool TStdMut::Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
                    const QStringList &keyValues, int keyCount, quint16 kindWord, TOnChosen onChosen,
                    double codeWidthFactor)
{
    if (!OpenTables({TTableSpec(tableId)}))
        return false;
    TDbfTb *table = Tables().GetTable(tableId);
    if (table == nullptr)
        return false;
    // Field numbers start at 1: a table with four fields gives 1, 2, 3, 4. The table must be open
    // by now for its field count.
    std::vector<int> fields(std::size_t(table->FieldCount()));
    std::iota(fields.begin(), fields.end(), 1);
    SetMainFields(fields);
    if (!Initialise(maker, tableId, openMode, caption, kindWord, std::move(onChosen), true))
        return false;
    // Set before LayoutFields, which places the fields. A factor of 0 skips this.
    if (codeWidthFactor > 0 && Model().IsField(1))
        Model().Row(1).widthFactor = codeWidthFactor;
    if (!LayoutFields(top, left))
        return false;
    if (openMode != 0) {
        Venster->setWindowTitle(MakeCaption(tableId, kindWord));
        TSltlArr key;
        // The smallest of the three limits keeps both indexes in range: a keyCount of 3 with only
        // two values copies two.
        const int count = std::min({keyCount, int(keyValues.size()), int(key.size())});
        for (int i = 0; i < count; ++i)
            key[std::size_t(i)] = keyValues.at(i);
        // A key that is not found is no failure: the window still opens, with no record loaded.
        if (LocateRecord(key))
            LoadRecord(*Table());
    } else {
        AddSearchButtons({1});
    }
    EnterField(CurrentField());
    return true;
}

TStdcMut::TStdcMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
                   const QString &caption, const QStringList &keyValues, int keyCount, quint16 kindWord,
                   TOnChosen onChosen)
    : TStdMut(owner, maker, top, left, tableId, openMode, caption, keyValues, keyCount, kindWord,
              std::move(onChosen), kCodeWidthFactor)
{
}

void BindCodeTableClasses()
{
    // The request has no separate key count, so the size of its list serves as one.
    BindEditClass(QStringLiteral("TStdMut"), [](TAlgChldVen *owner, const TEditClassRequest &request) -> TAlgWrkr * {
        return new TStdMut(owner, request.maker, request.top, request.left, request.tableId, request.openMode,
                           request.caption, request.keyValues, int(request.keyValues.size()), request.kind,
                           request.onChosen);
    });
    BindEditClass(QStringLiteral("TStdcMut"), [](TAlgChldVen *owner, const TEditClassRequest &request) -> TAlgWrkr * {
        return new TStdcMut(owner, request.maker, request.top, request.left, request.tableId, request.openMode,
                            request.caption, request.keyValues, int(request.keyValues.size()), request.kind,
                            request.onChosen);
    });
}
