#pragma once

// The framework's record buttons: small flat buttons with their hint that
// follow the state of a data source (enabled only when their operation makes
// sense) and carry out the matching dataset operation, and the standard
// command button TdxWqkBtn.
//
// A click runs the bound action first (a QAction set as the default
// action), then the button's own OnClick when one is set, otherwise, while
// the dataset is open, Execute: the focus goes to ComponentToFocus, and the
// Edit, Save and Cancel buttons edit, post or cancel the dataset. New and
// Delete buttons do nothing on their own: they are bound to an action that
// inserts or deletes.
//
// Several buttons may follow one data source; each listens for itself.
// Window thread only.

#include "dataforms/grid_dataset.h"

#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <functional>

class TWqkSpeedButton : public QToolButton {
    Q_OBJECT
public:
    explicit TWqkSpeedButton(QWidget *parent = nullptr);

    virtual QString GetHint() const = 0;
    // The name of the glyph; this build carries no glyph images, so the
    // button shows its action's icon or none.
    virtual QString GetBitmapResourceName() const = 0;

protected:
    // Sets the hint from GetHint; called by the concrete constructors.
    void InitButton();
};

class TWqkDataAwareSpeedButton : public TWqkSpeedButton {
    Q_OBJECT
public:
    explicit TWqkDataAwareSpeedButton(QWidget *parent = nullptr);

    QWidget *ComponentToFocus() const { return m_focus; }
    void SetComponentToFocus(QWidget *widget) { m_focus = widget; }
    TDataSource *DataSource() const { return m_source; }
    void SetDataSource(TDataSource *source);
    // The button's own click, in place of Execute.
    std::function<void()> OnClick;

    virtual void UpdateEnabled() = 0;
    virtual void Execute();

protected:
    TGridDataSet *DataSet() const { return m_source ? m_source->DataSet() : nullptr; }

private:
    void StateChange();
    void Clicked();

    QPointer<QWidget> m_focus;
    QPointer<TDataSource> m_source;
    QMetaObject::Connection m_stateLink;
};

class TWqkBrowseStateSpBtn : public TWqkDataAwareSpeedButton {
    Q_OBJECT
public:
    using TWqkDataAwareSpeedButton::TWqkDataAwareSpeedButton;
    void UpdateEnabled() override;
};

class TWqkEditStateSpBtn : public TWqkDataAwareSpeedButton {
    Q_OBJECT
public:
    using TWqkDataAwareSpeedButton::TWqkDataAwareSpeedButton;
    void UpdateEnabled() override;
};

class TWqkNewSpBtn : public TWqkBrowseStateSpBtn {
    Q_OBJECT
public:
    explicit TWqkNewSpBtn(QWidget *parent = nullptr) : TWqkBrowseStateSpBtn(parent) { InitButton(); }
    QString GetHint() const override { return QStringLiteral("Nieuw"); }
    QString GetBitmapResourceName() const override { return QStringLiteral("SNEWBUTTON"); }
};

class TWqkEditSpBtn : public TWqkBrowseStateSpBtn {
    Q_OBJECT
public:
    explicit TWqkEditSpBtn(QWidget *parent = nullptr) : TWqkBrowseStateSpBtn(parent) { InitButton(); }
    QString GetHint() const override { return QStringLiteral("Wijzigen"); }
    QString GetBitmapResourceName() const override { return QStringLiteral("SEDITBUTTON"); }
    void Execute() override;
};

class TWqkDeleteSpBtn : public TWqkBrowseStateSpBtn {
    Q_OBJECT
public:
    explicit TWqkDeleteSpBtn(QWidget *parent = nullptr) : TWqkBrowseStateSpBtn(parent) { InitButton(); }
    QString GetHint() const override { return QStringLiteral("Verwijderen"); }
    QString GetBitmapResourceName() const override { return QStringLiteral("SDELETEBUTTON"); }
    // Browse state and at least one record.
    void UpdateEnabled() override;
};

class TWqkSaveSpBtn : public TWqkEditStateSpBtn {
    Q_OBJECT
public:
    explicit TWqkSaveSpBtn(QWidget *parent = nullptr) : TWqkEditStateSpBtn(parent) { InitButton(); }
    QString GetHint() const override { return QStringLiteral("Opslaan"); }
    QString GetBitmapResourceName() const override { return QStringLiteral("SSAVEBUTTON"); }
    void Execute() override;
};

class TWqkCancelSpBtn : public TWqkEditStateSpBtn {
    Q_OBJECT
public:
    explicit TWqkCancelSpBtn(QWidget *parent = nullptr) : TWqkEditStateSpBtn(parent) { InitButton(); }
    QString GetHint() const override { return QStringLiteral("Annuleren"); }
    QString GetBitmapResourceName() const override { return QStringLiteral("SCANCELBUTTON"); }
    void Execute() override;
};

// The standard command button, 80 x 25.
class TdxWqkBtn : public QPushButton {
    Q_OBJECT
public:
    explicit TdxWqkBtn(QWidget *parent = nullptr);
    explicit TdxWqkBtn(const QString &caption, QWidget *parent = nullptr);
};
