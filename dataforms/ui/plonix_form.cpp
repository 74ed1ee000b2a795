/*
 * Wraps a dialog's life around its stored settings: a show loads them, a close saves them, and a
 * failing store is reported without stopping either. showEvent leads to FormShow and on to
 * AfterShow. Closing enters through closeEvent or done, which share FormClose, the veto of
 * CanCloseAfterSave and the flags m_closing and m_closeApproved, so one close saves once and asks
 * once. An event filter on the application takes a few keys before the focused control does, while
 * QActions carry the other shortcuts. The error and key-list hooks are shared by the whole
 * process.
 */
#include "dataforms/ui/plonix_form.h"

#include "core/ui/window_helpers.h"

#include "dataforms/framework_globals.h"
#include "dataforms/translator.h"
#include "dataforms/ui/edit_component.h"
#include "dataforms/ui/grid_storage.h"
#include "dataforms/ui/grid_view.h"
#include "dataforms/ui/plonix_message.h"
#include "dataforms/ui/screen_procedures.h"
#include "dataforms/ui/style_sheets.h"
#include "platform/firebird/firebird_error.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kPlonixFormSection = QStringLiteral("TPLONIXFORM");

// Hands out a reference to one process-wide hook, so the setter assigns through it and the reader
// calls through it. The local static is built on first use. An empty function means that the plain
// table window is used.
TPlonixForm::TFunctionKeyWindow &FunctionKeyWindow()
{
    static TPlonixForm::TFunctionKeyWindow window;
    return window;
}

TPlonixForm::TErrorReporter &ErrorReporter()
{
    static TPlonixForm::TErrorReporter reporter;
    return reporter;
}

// Zero means no override, so FewColours falls back to the measured count.
double g_colourCountOverride = 0;

// Measured once: the screen does not change its depth while the program runs.
bool FewColours()
{
    static const double measured = ScreenColourCount();
    // The override is read at each call, so a change takes effect at the next show. A count of 256
    // gives true and 257 gives false; a count of 0 is not treated as few colours.
    const double count = g_colourCountOverride > 0 ? g_colourCountOverride : measured;
    return count > 0 && count <= 256;
}

// Walks up from the object itself through its parents, so a grid, its viewport and a cell editor
// inside it all lead to the same view. Gives null when no grid is among them.
TcxGridDBTableView *GridOf(QObject *object)
{
    for (QObject *o = object; o != nullptr; o = o->parent()) {
        if (auto *view = qobject_cast<TcxGridDBTableView *>(o)) {
            return view;
        }
    }
    return nullptr;
}

}  // namespace

void TPlonixFormInternal::SetScreenColourCount(double count)
{
    g_colourCountOverride = count;
}

TPlonixForm::TPlonixForm(QWidget *parent) : QDialog(parent)
{
    // The storage classes are registered before the saver is created and long before FormShow
    // loads anything through it.
    RegisterFrameworkStorageClasses();
    InstallUserInputWatcher();
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint);

    m_saver = new TPlonixFormSaver(this);
    m_saver->Tablename = QString::fromLatin1(kWindowSettingsTable);
    m_saver->UserNameColumn = QString::fromLatin1(kWindowSettingsUserColumn);
    m_saver->SetUseSystemDBManager(true);
    m_saver->UserName = Globals().UserName;
    // A virtual call inside a constructor runs this class's own version, so an override of
    // SetFontSize in a descendant is not reached here.
    SetFontSize(Globals().FontSize);

    aToggleDesignmode = MakeAction(QStringLiteral("aToggleDesignmode"), QStringLiteral("Wisselen schermontwerp toestand"),
                                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F12), 1,
                                   &TPlonixForm::aToggleDesignmodeExecute);
    aLoadFromDefault = MakeAction(QStringLiteral("aLoadFromDefault"), QStringLiteral("Laden van standaard (default)"),
                                  QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F12), 1,
                                  &TPlonixForm::aLoadFromDefaultExecute);
    aSaveAsDefault = MakeAction(QStringLiteral("aSaveAsDefault"), QStringLiteral("Opslaan als standaard (default)"),
                                QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_F12), 1, &TPlonixForm::aSaveAsDefaultExecute);
    aToonFunctietoetsen = MakeAction(QStringLiteral("aToonFunctietoetsen"), QStringLiteral("Tonen functietoetsen"),
                                     QKeySequence(Qt::CTRL | Qt::Key_F1), 0, &TPlonixForm::aToonFunctietoetsenExecute);
    aEditComponent = MakeAction(QStringLiteral("aEditComponent"), QStringLiteral("Instellen componenten"),
                                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_F12), 1,
                                &TPlonixForm::aEditComponentExecute);
    aVergrootFont = MakeAction(QStringLiteral("aVergrootFont"), QStringLiteral("Vergroot lettertype"),
                               QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Period), 0,
                               &TPlonixForm::aVergrootFontExecute);
    aVerkleinFont = MakeAction(QStringLiteral("aVerkleinFont"), QStringLiteral("Verklein lettertype"),
                               QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Comma), 0,
                               &TPlonixForm::aVerkleinFontExecute);

    // Key preview: the window sees the keys of its controls first.
    qApp->installEventFilter(this);
}

TPlonixForm::~TPlonixForm()
{
    qApp->removeEventFilter(this);
}

// The action belongs to the window and is also added to it: a shortcut with the
// widget-with-children context works only for an action that a widget carries. The tag decides
// whether FunctionKeys lists it (0) or leaves it out (1).
QAction *TPlonixForm::MakeAction(const QString &name, const QString &caption, const QKeySequence &shortcut, int tag,
                                 void (TPlonixForm::*handler)())
{
    auto *action = new QAction(caption, this);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    SetActionTag(action, tag);
    addAction(action);
    connect(action, &QAction::triggered, this, handler);
    return action;
}

// A null action and an action without the property both read as 0, so an untagged action counts as
// one to list.
int TPlonixForm::ActionTag(const QAction *action)
{
    return action ? action->property("Tag").toInt() : 0;
}

void TPlonixForm::SetActionTag(QAction *action, int tag)
{
    action->setProperty("Tag", tag);
}

void TPlonixForm::SetFunctionKeyWindow(TFunctionKeyWindow window)
{
    FunctionKeyWindow() = std::move(window);
}

void TPlonixForm::SetErrorReporter(TErrorReporter reporter)
{
    ErrorReporter() = std::move(reporter);
}

// The maximized test comes first, so a window that carries both flags, as after minimizing a
// maximized one, reads as wsMaximized.
TPlonixForm::TWindowState TPlonixForm::WindowState() const
{
    if (isMaximized()) {
        return wsMaximized;
    }
    return isMinimized() ? wsMinimized : wsNormal;
}

void TPlonixForm::SetWindowState(TWindowState state)
{
    switch (state) {
    case wsMaximized:
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
        break;
    case wsMinimized:
        // The maximized flag is kept here, so that restoring the window brings it back maximized.
        // The other two cases clear the minimized flag, since a window left with it would stay an
        // icon.
        setWindowState(windowState() | Qt::WindowMinimized);
        break;
    case wsNormal:
        setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
        break;
    }
}

QString TPlonixForm::Translate(const QString &section, const QString &key, const QString &defaultText) const
{
    return TranslateText(section, key, defaultText);
}

void TPlonixForm::FormNotify(QObject *, int) {}

void TPlonixForm::AfterShow() {}

void TPlonixForm::SetFontSize(int size)
{
    QFont f = font();
    f.setPointSize(size);
    setFont(f);
}

void TPlonixForm::Report(const std::exception &error)
{
    ReportError(error);
}

// The EAbort handler stands before the general one, so an abort ends the work without a message.
// Both give false, so the caller cannot tell them apart. Anything thrown that does not derive from
// std::exception passes through to the caller.
bool TPlonixForm::RunReported(const std::function<void()> &work)
{
    try {
        work();
        return true;
    } catch (const EAbort &) {
        return false;
    } catch (const std::exception &error) {
        ReportError(error);
        return false;
    }
}

void TPlonixForm::ReportError(const std::exception &error)
{
    // A Firebird error supplies its own text as a QString; what() of other errors is read in the
    // local 8-bit encoding. An installed reporter is called at once, whereas the message box comes
    // later from the event loop, so the lambda holds a copy of the text and not the exception,
    // which is gone by then.
    const auto *firebird = dynamic_cast<const plonix::firebird::FirebirdError *>(&error);
    const QString text = firebird ? firebird->Text() : QString::fromLocal8Bit(error.what());
    if (ErrorReporter()) {
        ErrorReporter()(text);
        return;
    }
    // Not from inside the show or close handler: the box waits for the loop.
    QTimer::singleShot(0, qApp, [text] { ShowMessageForm(text, 1, 0, 0); });
}

// ---- Show and close ---------------------------------------------------------------------

void TPlonixForm::AddPositionItems()
{
    // Once per window: a window shown again must not grow its list.
    for (const char *property : {"Left", "Top", "Width", "Height", "WindowState"}) {
        // An item reads name;property;1, so a window named frmX gets frmX;Left;1. The window name
        // is compared exactly and the property without regard to case, which means an existing
        // frmX;left line, whatever its third field, keeps a second one from being added. value()
        // gives an empty string for a field that is absent, so short lines do no harm.
        const QString name = QString::fromLatin1(property);
        bool present = false;
        for (const QString &line : m_saver->Items) {
            const QStringList fields = line.split(QLatin1Char(';'));
            if (fields.value(0).trimmed() == objectName() &&
                fields.value(1).trimmed().compare(name, Qt::CaseInsensitive) == 0) {
                present = true;
                break;
            }
        }
        if (!present) {
            m_saver->Items.append(objectName() + QLatin1Char(';') + name + QStringLiteral(";1"));
        }
    }
}

void TPlonixForm::FormShow()
{
    // The item lines are keyed by object name, so a name must exist before AddPositionItems runs.
    // Dropping the first character of the class name turns TPlonixForm into PlonixForm.
    if (objectName().isEmpty()) {
        setObjectName(QString::fromLatin1(metaObject()->className()).mid(1));
    }
    if (m_saver->LoadOnShow) {
        const QString user = m_saver->UserName;
        // A blank user and SYSDBA in either case get no position items, but their other settings
        // are still loaded. The items have to be in the list before LoadUserSettings walks through
        // it.
        if (user.toUpper() != QLatin1String("SYSDBA") && !user.trimmed().isEmpty()) {
            AddPositionItems();
        }
        try {
            m_saver->LoadUserSettings();
        } catch (const std::exception &error) {
            Report(error);
        }
    }
    // Comes after the load and outside its try block, so a failed load still gives the grids their
    // look and still reaches AfterShow.
    if (FewColours()) {
        ApplyFewColourStyles(this);
    }
    AfterShow();
}

void TPlonixForm::FormClose()
{
    // closeEvent and done both come here during one close; the flag is raised before saving, so
    // the second call returns at once. It drops again at the next show or when the close is
    // refused.
    if (m_closing) {
        return;
    }
    m_closing = true;
    plonix::firebird::Database *connection = m_saver->IB_Connection();
    // Saving is skipped without an attached connection, so a lost database does not hold up the
    // close. An error while saving is reported and the close goes on.
    if (connection != nullptr && connection->IsAttached() && m_saver->SaveOnClose) {
        try {
            m_saver->SaveUserSettings();
        } catch (const std::exception &error) {
            Report(error);
        }
    }
}

void TPlonixForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimized window is
    // restored. Loading then would overwrite what the user changed since the window opened.
    if (!event->spontaneous()) {
        m_closing = false;
        FormShow();
        // Whatever place the window took (its design size, the user's stored
        // place, its own rule), it opens on the screen.
        KeepInWorkArea(this);
    }
}

void TPlonixForm::closeEvent(QCloseEvent *event)
{
    FormClose();
    // A refusal lowers m_closing again; otherwise the next attempt would find the flag raised and
    // skip its save. The approval is tested first, so a close already agreed to is not asked about
    // again.
    if (!m_closeApproved && !CanCloseAfterSave()) {
        m_closing = false;
        event->ignore();
        return;
    }
    // The dialog's own close handling ends in done(): ask once.
    m_closeApproved = true;
    if (!isModal()) {
        // A window that is not modal goes when it is closed.
        setAttribute(Qt::WA_DeleteOnClose);
    }
    QDialog::closeEvent(event);
    m_closeApproved = false;
}

// The common end for buttons, reject and the dialog's own close handling. Called directly, it
// saves and asks by itself; called from within closeEvent, it finds both steps already done and
// goes straight to QDialog::done.
void TPlonixForm::done(int result)
{
    FormClose();
    if (!m_closeApproved && !CanCloseAfterSave()) {
        m_closing = false;
        return;
    }
    // Approval holds for one close. Left raised, it would let the next close of a window that is
    // shown again pass without asking.
    m_closeApproved = false;
    QDialog::done(result);
}

void TPlonixForm::reject()
{
    // Passes 2 and not QDialog's own Rejected, which is 0, so callers see the framework's cancel
    // value.
    done(mrCancel);
}

void TPlonixForm::keyPressEvent(QKeyEvent *event)
{
    // Escape is not handed to QDialog, whose handler would call reject() and so pass over
    // EscapeCloses. The event is accepted even when the window stays open, which keeps it from
    // travelling on to a parent.
    if (event->key() == Qt::Key_Escape) {
        // Reaches the window only when the focused control has no use for it
        // (an open cell editor or drop-down takes it first).
        event->accept();
        if (EscapeCloses())
            CloseByKey();
        return;
    }
    QDialog::keyPressEvent(event);
}

// A modal window needs its result for the waiting exec(). A window that is not modal goes through
// close(), because closeEvent is where it is marked for deletion; done() alone would leave it
// hidden and alive.
void TPlonixForm::CloseByKey()
{
    if (isModal()) {
        done(mrCancel);
    } else {
        close();
    }
}

bool TPlonixForm::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sits on the application and sees the events of all its objects. The widget test
    // makes the cast valid, and comparing window() with this limits the keys to this window: a
    // separate dialog or a popup has a window of its own, and a form embedded in another one
    // leaves them to the outer window.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->window() == this && HandlePreviewKey(watched, static_cast<QKeyEvent *>(event))) {
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool TPlonixForm::HandlePreviewKey(QObject *watched, QKeyEvent *event)
{
    // Masking drops flags such as the one for the numeric keypad, so only Shift, Ctrl and Alt
    // count as modifiers. Ctrl+Shift+F12 therefore passes by here and reaches its action.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (event->key() == Qt::Key_F12 && modifiers == Qt::NoModifier) {
        CloseByKey();
        return true;
    }
    if (event->key() == Qt::Key_F2 && modifiers == Qt::NoModifier) {
        // In an editable drop-down the focus may be on the inner line edit, whose parent is the
        // combo box. Elsewhere F2 is not consumed and goes on to the control.
        QComboBox *combo = qobject_cast<QComboBox *>(watched);
        if (combo == nullptr && qobject_cast<QLineEdit *>(watched) != nullptr) {
            combo = qobject_cast<QComboBox *>(watched->parent());
        }
        if (combo != nullptr && combo->isEditable()) {
            combo->showPopup();
            return true;
        }
        return false;
    }
    if (event->text() == QLatin1String(".")) {
        TcxGridDBTableView *view = GridOf(watched);
        if (view == nullptr || view->DataSet() == nullptr) {
            return false;
        }
        // A watched object that is neither the grid nor its viewport is taken as an open cell
        // editor, where typing is allowed whatever the edit triggers say. On the grid itself the
        // point counts only if editing can start. A negative column must be turned away before it
        // is used as an index into Fields().
        const bool inEditor = watched != view && watched != view->viewport();
        const bool editable = view->editTriggers() != QAbstractItemView::NoEditTriggers;
        const int column = view->FocusedColumn();
        if ((!inEditor && !editable) || column < 0) {
            return false;
        }
        const QMetaType::Type type = view->DataSet()->Fields()[static_cast<size_t>(column)].DataType;
        const QString separator = QLocale().decimalPoint();
        if (type != QMetaType::Double && type != QMetaType::Float) {
            return false;
        }
        // With a point as separator the original key goes through unchanged. The check also
        // prevents endless recursion: the event sent below passes this same filter again, and a
        // replaced point would be replaced anew. With a comma, 12.5 typed on the keypad becomes
        // 12,5 and the second pass finds no point to act on.
        if (separator == QLatin1String(".")) {
            return false;
        }
        QKeyEvent replaced(QEvent::KeyPress, separator == QLatin1String(",") ? Qt::Key_Comma : Qt::Key_Period,
                           event->modifiers(), separator);
        QApplication::sendEvent(watched, &replaced);
        return true;
    }
    return false;
}

// ---- Actions ----------------------------------------------------------------------------

void TPlonixForm::SetDesignMode(bool on)
{
    if (on == m_designMode) {
        return;
    }
    m_designMode = on;
    for (TcxGridDBTableView *view : findChildren<TcxGridDBTableView *>()) {
        // Switches only the grids whose names occur in the saver's items; a layout that is not
        // stored gains nothing from being customized.
        if (m_saver->HasItem(view->objectName())) {
            view->SetQuickCustomization(on);
            view->QuickCustomizationMaxDropDownCount = 20;
        }
    }
}

void TPlonixForm::aToggleDesignmodeExecute()
{
    SetDesignMode(!m_designMode);
}

void TPlonixForm::aLoadFromDefaultExecute()
{
    // Type 3 asks yes or no with yes preselected, and the last 0 sets no time limit. Any answer
    // but mrYes leaves the settings alone.
    if (ShowMessageForm(Translate(kPlonixFormSection, QStringLiteral("S_STANDAARDWAARDENHERSTELLEN"),
                                  QStringLiteral("Standaardwaarden herstellen?")),
                        3, 0, 0) == mrYes) {
        try {
            m_saver->LoadDefaultSettings();
        } catch (const std::exception &error) {
            Report(error);
        }
    }
}

void TPlonixForm::aSaveAsDefaultExecute()
{
    // The default settings are every user's starting point.
    if (!Globals().CanAdministerWindowSettings()) {
        ShowMessageForm(Translate(kPlonixFormSection, QStringLiteral("S_GEENRECHTSTANDAARD"),
                                  QStringLiteral("U heeft geen rechten om de standaardinstellingen te wijzigen.")),
                        0, 0, 0);
        return;
    }
    if (ShowMessageForm(Translate(kPlonixFormSection, QStringLiteral("S_HUIDIGEINSTELLINGENOPSLAANALSSTA"),
                                  QStringLiteral("Huidige instellingen opslaan als standaard?")),
                        3, 0, 0) == mrYes) {
        try {
            m_saver->SaveDefaultSettings();
        } catch (const std::exception &error) {
            Report(error);
        }
    }
}

void TPlonixForm::aEditComponentExecute()
{
    TfrmEditComponent editor(this);
    editor.SetForm(this);
    editor.exec();
}

void TPlonixForm::aVergrootFontExecute()
{
    // The limit is tested before the step, so the size can reach kMaxFontSize but not pass it. The
    // new size goes to the shared Globals() and to this window; windows already open keep theirs,
    // and later ones read it in their constructor.
    if (Globals().FontSize > TGlobals::kMaxFontSize - 1) {
        return;
    }
    ++Globals().FontSize;
    SetFontSize(Globals().FontSize);
}

void TPlonixForm::aVerkleinFontExecute()
{
    if (Globals().FontSize < TGlobals::kMinFontSize + 1) {
        return;
    }
    --Globals().FontSize;
    SetFontSize(Globals().FontSize);
}

QStandardItemModel *TPlonixForm::FunctionKeys()
{
    // The list is kept after the first call, so actions added or retagged later do not appear in
    // it. The model is a child of the window and goes with it.
    if (m_functionKeys != nullptr) {
        return m_functionKeys;
    }
    m_functionKeys = new QStandardItemModel(0, 3, this);
    m_functionKeys->setObjectName(QStringLiteral("cdsToetsen"));
    m_functionKeys->setHorizontalHeaderLabels({QStringLiteral("Toets"), QStringLiteral("Caption"), QStringLiteral("Hint")});
    auto append = [this](const QString &key, const QString &caption, const QString &hint) {
        QList<QStandardItem *> row{new QStandardItem(key.left(20)), new QStandardItem(caption.left(50)),
                                   new QStandardItem(hint.left(255))};
        for (QStandardItem *item : row) {
            item->setEditable(false);
        }
        m_functionKeys->appendRow(row);
    };
    // F2 and F12 are entered by hand because HandlePreviewKey serves them and no action carries
    // them. Of the window's own seven actions the three with tag 0 follow: the key list and the
    // two font sizes.
    append(QStringLiteral("F2"), Translate(kPlonixFormSection, QStringLiteral("S_ZOEKEN"), QStringLiteral("Zoeken")),
           Translate(kPlonixFormSection, QStringLiteral("S_OPENTEENZOEKSCHERM"), QStringLiteral("Opent een zoekscherm")));
    append(QStringLiteral("F12"), Translate(kPlonixFormSection, QStringLiteral("S_SLUITEN"), QStringLiteral("Sluiten")),
           Translate(kPlonixFormSection, QStringLiteral("S_SLUITHETSCHERM"), QStringLiteral("Sluit het scherm")));
    for (QAction *action : findChildren<QAction *>()) {
        const QString shortcut = action->shortcut().toString(QKeySequence::PortableText);
        if (action->isVisible() && !shortcut.isEmpty() && ActionTag(action) == 0) {
            QString caption = action->text();
            caption.remove(QLatin1Char('&'));
            // QAction offers its text as tool tip when none was set. Where the two are equal the
            // Hint stays empty rather than repeat the caption.
            append(shortcut, caption, action->toolTip() == action->text() ? QString() : action->toolTip());
        }
    }
    return m_functionKeys;
}

void TPlonixForm::aToonFunctietoetsenExecute()
{
    QStandardItemModel *keys = FunctionKeys();
    if (FunctionKeyWindow()) {
        FunctionKeyWindow()(this, keys);
        return;
    }
    // Lives on the stack, which works because exec() makes it modal and closeEvent then does not
    // mark it for deletion. It is named before it is shown, so its place is stored under that
    // name. The table does not own the model, which stays with the calling window.
    TPlonixForm window;
    window.setObjectName(QStringLiteral("frmFunctietoetsen"));
    const QString title =
        Translate(kPlonixFormSection, QStringLiteral("S_GEBRUIKTEFUNCTIETOETSEN"), QStringLiteral("Gebruikte functietoetsen"));
    window.setWindowTitle(title);
    auto *layout = new QVBoxLayout(&window);
    auto *table = new QTableView(&window);
    table->setModel(keys);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->hide();
    layout->addWidget(table);
    window.resize(520, 360);
    window.exec();
}
