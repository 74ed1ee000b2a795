/*
 * Asks three questions in a record window that has no record behind it and returns the answers to
 * a caller that waits in a local event loop. The constructor opens the dictionary table only to
 * get a working frame, then puts its own rows over that table's fields. Leaving a row and pressing
 * "Ok" both go through RowCorrect, and Save delivers the texts before the window closes.
 * BindRecalculationDialog must have run before the browser can ask.
 */
#include "apps/kalvor32/ui/recalculation_dialog.h"

#include "apps/kalvor32/kalvor_tables.h"
#include "apps/kalvor32/ui/record_browser.h"

#include "core/general/text_functions.h"
#include "core/interaction.h"
#include "core/message_windows.h"
#include "core/tables/dictionary.h"
#include "windows/ui/child_window.h"

#include <QApplication>
#include <QEventLoop>
#include <QMdiArea>
#include <QPointer>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

struct TRow {
    const char *caption;
    const char *picture;
    int width;
};

// The order is shared: field n takes entry n - 1, and the starting values and returned texts
// follow it too.
const TRow kRows[] = {
    { "Vermenigvuldigings Factor", "N", 16 },
    { "Aantal Decimalen", "N", 3 },
    { "Nul-Uitkomsten Leeg maken  ( J/N )", "J", 1 },
};

} // namespace

// "2,5" becomes 2.5, rounds to 3 and returns as "  3"; "abc" gives "  0". A longer number such as
// 1234 is not cut to the width.
QString TVmFctMut::DecimalsText(const QString &text)
{
    if (IsBlank(text))
        return QString();
    bool ok = false;
    const double value = text.trimmed().replace(u',', u'.').toDouble(&ok);
    const qint64 whole = ok ? RoundToInteger(value) : 0;
    return QString::number(whole).rightJustified(3, u' ');
}

TVmFctMut::TVmFctMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int, int, const QString &caption,
    const QStringList &keyValues, quint16, TOnChosen onChosen)
    : TAlgMut(owner)
    , m_result(std::move(onChosen))
{
    // The rows are the dialog's own; the dictionary's table only carries
    // them, whatever table the browser shows.
    bool ok = OpenTables({ TTableSpec(TableIdDBFS) });
    if (ok) {
        SetMainFields({ 1, 2, 3 });
        // The callback passed here is empty because the real one is kept in m_result and called
        // from Save.
        ok = Initialise(maker, TableIdDBFS, 0, QString(), 1, TOnChosen(), false);
    }
    if (ok) {
        // The rows are replaced after Initialise and before LayoutFields, which places them.
        for (int field = 1; field <= 3; ++field) {
            record_edit::TMutRow &row = Model().Row(field);
            const TRow &own = kRows[field - 1];
            row.prompt = QString::fromUtf8(own.caption);
            row.picture = QString::fromLatin1(own.picture);
            row.width = own.width;
            row.editable = true;
            row.descriptionWidth = 1;
        }
        ok = LayoutFields(top, left);
    }
    if (!ok) {
        Venster->close();
        return;
    }
    if (StatusLine() != nullptr)
        StatusLine()->hide();
    Venster->setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
    if (SaveButton() != nullptr)
        SaveButton()->setText(u"Ok"_s);
    if (DeleteButton() != nullptr)
        DeleteButton()->hide();
    if (!caption.isEmpty())
        Venster->setWindowTitle(u"Omrekenen Veldwaarden"_s);
    for (int field = 1; field <= 3 && field <= keyValues.size(); ++field)
        SetFieldText(field, keyValues.at(field - 1));
    // Filling in the starting texts must not count as a change, or Save would ask for confirmation
    // of untouched values.
    Model().SetModified(false);
    EnterField(1);
}

// Only the factor can be refused. The decimals are rewritten into their normal form instead, and
// the third row passes as it stands.
bool TVmFctMut::RowCorrect(int field)
{
    if (field == 1) {
        const QString text = GetFieldText(1);
        return !IsBlank(text) && StartsLikeNumber(text);
    }
    if (field == 2)
        SetFieldText(2, DecimalsText(GetFieldText(2)));
    return true;
}

int TVmFctMut::FieldExit(int field, int mode)
{
    const bool valid = RowCorrect(field);
    if (mode == 3)
        return 0;
    const int position = Model().PositionOf(field);
    bool accepted = valid;
    // A refused factor proposes its own position again, an accepted row the one after it.
    return NextPosition(field, mode, accepted, {}, valid ? position + 1 : position);
}

bool TVmFctMut::FieldSearch(int, int) { return false; }

// Stays empty so that no record text replaces the starting values.
void TVmFctMut::LoadRecord(TDbfTb &) { }

bool TVmFctMut::WriteRecord() { return true; }

void TVmFctMut::Save()
{
    // The current row gets its normal exit first; then all three are checked again, since a row
    // may never have been visited.
    LeaveField(CurrentField());
    for (int field = 1; field <= 3; ++field) {
        if (!RowCorrect(field)) {
            QApplication::beep();
            EnterField(field);
            return;
        }
    }
    if (Model().Modified() && ConfirmDataCorrect(Venster.data()) != kChoiceFirst) {
        EnterField(CurrentField());
        return;
    }
    const QStringList result { GetFieldText(1), GetFieldText(2), GetFieldText(3) };
    EnterField(1);
    Model().SetModified(false);
    // Runs while the window still exists, and only if the maker does too.
    if (m_result && Maker)
        m_result(Venster.data(), nullptr, result);
    if (Venster) {
        // Closing waits for the next turn of the event loop, so that Save has returned by then;
        // the window may already be gone, hence the second test.
        QTimer::singleShot(0, Venster.data(), [window = Venster] {
            if (window)
                window->close();
        });
    }
}

bool TVmFctMut::FormCloseQuery()
{
    // Closing drops the answers without a question.
    Model().SetModified(false);
    return TAlgMut::FormCloseQuery();
}

void BindRecalculationDialog()
{
    SetRecalculationDialog([](TAlgWrkr &browser, QPoint at, TRecalculationAnswers &answers) {
        QMdiArea *area = nullptr;
        // Climbs from the browser's window to the enclosing work area; without one the question
        // counts as not confirmed.
        for (QWidget *widget = browser.Venster; widget != nullptr && area == nullptr; widget = widget->parentWidget())
            area = qobject_cast<QMdiArea *>(widget);
        if (area == nullptr)
            return false;
        const QPoint place = area->viewport()->mapFromGlobal(at);
        bool confirmed = false;
        QEventLoop wait;
        // The browser is the dialog's maker: activated again, it closes the
        // dialog, which ends the wait unconfirmed.
        QPointer<TAlgChldVen> window = OpenWorkerWindow<TVmFctMut>(area, browser.Venster.data(), place.y(), place.x(), TableIdDBVDB, 1,
            QStringLiteral("Omrekenen Veldwaarden"), QStringList { answers.factor, answers.decimals, answers.blankZero },
            quint16(1), [&](QWidget *, TDbfTb *, const QStringList &values) {
                answers.factor = values.value(0);
                answers.decimals = values.value(1);
                answers.blankZero = values.value(2);
                confirmed = true;
                wait.quit();
            });
        if (window.isNull())
            return false;
        browser.Helper = window.data();
        // Any other way of closing destroys the window and ends the wait with confirmed still
        // false.
        QObject::connect(window.data(), &QObject::destroyed, &wait, &QEventLoop::quit);
        // A quit before exec has no effect, so an answer that has already arrived must skip the
        // wait.
        if (!confirmed)
            wait.exec();
        return confirmed;
    });
}
