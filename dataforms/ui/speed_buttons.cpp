/*
 * Ties small tool buttons to a data source. A state change of the source runs StateChange, which
 * disables the button for a missing or inactive dataset and otherwise leaves the choice to the
 * subclass's UpdateEnabled. A click runs Clicked, which prefers OnClick and else hands Execute to
 * RunReported; the overrides of Execute call the base first, so the focus moves before the dataset
 * is touched.
 */
#include "dataforms/ui/speed_buttons.h"

#include "dataforms/ui/plonix_form.h"

#include <QAction>

TWqkSpeedButton::TWqkSpeedButton(QWidget *parent) : QToolButton(parent)
{
    setFixedSize(22, 22);
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
}

// GetHint is pure virtual in this class, so its constructor cannot call this; it has to wait for a
// constructor of a class that implements GetHint.
void TWqkSpeedButton::InitButton()
{
    setToolTip(GetHint());
    setObjectName(QString());
}

TWqkDataAwareSpeedButton::TWqkDataAwareSpeedButton(QWidget *parent) : TWqkSpeedButton(parent)
{
    // Runs after the bound action, which QToolButton triggers on its own
    // click.
    connect(this, &QToolButton::clicked, this, &TWqkDataAwareSpeedButton::Clicked);
}

void TWqkDataAwareSpeedButton::SetDataSource(TDataSource *source)
{
    if (source == m_source)
        return;
    disconnect(m_stateLink);
    m_source = source;
    if (source != nullptr) {
        m_stateLink = connect(source, &TDataSource::StateChange, this, &TWqkDataAwareSpeedButton::StateChange);
        // The signal reports later changes only, so the present state is read here.
        StateChange();
    }
}

void TWqkDataAwareSpeedButton::StateChange()
{
    if (DataSet() != nullptr && DataSet()->State() != TDataSetState::dsInactive)
        UpdateEnabled();
    else
        setEnabled(false);
}

void TWqkDataAwareSpeedButton::Clicked()
{
    // A handler replaces Execute completely and runs even when no dataset is open.
    if (OnClick) {
        OnClick();
        return;
    }
    if (DataSet() != nullptr && DataSet()->Active())
        TPlonixForm::RunReported([this] { Execute(); });
}

void TWqkDataAwareSpeedButton::Execute()
{
    if (m_focus)
        m_focus->setFocus();
}

void TWqkBrowseStateSpBtn::UpdateEnabled()
{
    setEnabled(DataSet() != nullptr && DataSet()->State() == TDataSetState::dsBrowse);
}

void TWqkEditStateSpBtn::UpdateEnabled()
{
    setEnabled(DataSet() != nullptr && DataSet()->Editing());
}

// On an open but empty dataset in browse state, New and Edit are enabled and this one is not.
void TWqkDeleteSpBtn::UpdateEnabled()
{
    setEnabled(DataSet() != nullptr && DataSet()->State() == TDataSetState::dsBrowse && !DataSet()->IsEmpty());
}

void TWqkEditSpBtn::Execute()
{
    TWqkDataAwareSpeedButton::Execute();
    if (DataSet() != nullptr)
        DataSet()->Edit();
}

void TWqkSaveSpBtn::Execute()
{
    TWqkDataAwareSpeedButton::Execute();
    // Tested after the focus has moved, so the state at that moment decides whether to post.
    if (DataSet() != nullptr && DataSet()->Editing())
        DataSet()->Post();
}

void TWqkCancelSpBtn::Execute()
{
    TWqkDataAwareSpeedButton::Execute();
    if (DataSet() != nullptr)
        DataSet()->Cancel();
}

TdxWqkBtn::TdxWqkBtn(QWidget *parent) : QPushButton(parent)
{
    resize(80, 25);
    setMinimumSize(80, 25);
}

TdxWqkBtn::TdxWqkBtn(const QString &caption, QWidget *parent) : TdxWqkBtn(parent)
{
    setText(caption);
}
