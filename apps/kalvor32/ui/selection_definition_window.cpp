#include "apps/kalvor32/ui/selection_definition_window.h"

#include "apps/kalvor32/selection_definition.h"
#include "apps/kalvor32/ui/selection_questions_window.h"
#include "apps/kalvor32/ui/selection_start_window.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/tables/table_list.h"
#include "core/ui/window_helpers.h"
#include "windows/ui/child_window.h"

#include <QApplication>
#include <QPushButton>

using namespace Qt::StringLiterals;

TSelDefMut::TSelDefMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
    const QString &caption, const QStringList &, quint16 kindWord, TOnChosen onChosen)
    : TAlgMut(owner)
{
    const int id = tableId >= 0 ? tableId : TableIdSELDEF;
    bool ok = OpenTables({ TTableSpec(id) });
    if (ok) {
        SetMainFields({ kSelCode });
        ok = Initialise(maker, id, openMode, caption, kindWord, std::move(onChosen), false);
    }
    if (ok) {
        record_edit::TMutRow &row = Model().Row(kSelCode);
        row.editable = true;
        row.descriptionWidth = 40;
        ok = LayoutFields(top, left);
    }
    if (!ok) {
        Venster->close();
        return;
    }
    SetKindWord(kindWord);
    m_rightsLetter = u"W"_s;
    if (SaveButton() != nullptr)
        SaveButton()->setText(u"Ok"_s);
    Model().SetModified(false);
    EnterField(kSelCode);
}

TSelDefMut::~TSelDefMut()
{
    // The questions window writes its answers into this window's list.
    if (m_questionsWindow)
        m_questionsWindow->close();
}

bool TSelDefMut::CheckCode()
{
    SetFieldDescription(kSelCode, QString());
    const QString code = GetFieldText(kSelCode).trimmed();
    TDbfTb *seldef = Tables().GetTable(TableIdSELDEF);
    if (code.isEmpty() || seldef == nullptr || !FindSelectionHeader(*seldef, code))
        return false;
    SetFieldDescription(kSelCode, TrimRightSpaces(seldef->GetFieldText(kSelName)));
    return true;
}

int TSelDefMut::FieldExit(int field, int mode)
{
    const bool valid = field != kSelCode || CheckCode();
    // The run mode stores nothing: closing never asks to save.
    Model().SetModified(false);
    if (mode == 3)
        return 0;
    const int position = Model().PositionOf(field);
    bool accepted = valid;
    return NextPosition(field, mode, accepted, {}, valid ? position + 1 : position);
}

bool TSelDefMut::WriteRecord()
{
    Model().SetModified(false);
    return true;
}

void TSelDefMut::Save()
{
    LeaveField(CurrentField());
    Model().SetModified(false);
    if (m_runWindow) {
        BringChildWindowToFront(m_runWindow.data());
        return;
    }
    if (!CheckCode()) {
        QApplication::beep();
        EnterField(kSelCode);
        return;
    }
    if (m_questionsWindow) {
        auto *questions = dynamic_cast<TSlvrgMut *>(m_questionsWindow->Werker);
        if (questions != nullptr && questions->KeyValues.value(1).trimmed() == GetFieldText(kSelCode).trimmed()) {
            BringChildWindowToFront(m_questionsWindow.data());
            return;
        }
        m_questionsWindow->close();
    }
    QWidget *owner = Eignr ? Eignr.data() : Venster->OwnerWindow();
    if (!StartSelectionRun(GetFieldText(kSelCode), owner, Venster.data(), m_answers, m_runWindow, m_questionsWindow))
        EnterField(kSelCode);
}
