/*
 * Builds the settings dialog and connects its controls to the saver of the window given to
 * SetForm. The chosen name in cbxComponent decides which object ShownComponent finds,
 * FillInspector lists the properties of that object, and InspectorEdited writes a changed cell
 * straight back to it. The buttons call the saver through Guarded, which turns a database error
 * into a message; those that load settings refill the inspector afterwards. SetForm has to come
 * before the dialog is shown, because FormShow reads the user list from that window's saver.
 */
#include "dataforms/ui/edit_component.h"

#include "dataforms/framework_globals.h"
#include "dataforms/ui/plonix_form.h"
#include "dataforms/ui/plonix_message.h"
#include "dataforms/ui/style_sheets.h"
#include "platform/firebird/firebird_error.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMetaProperty>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("TFRMEDITCOMPONENT");

}  // namespace

TfrmEditComponent::TfrmEditComponent(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmEditComponent"));
    setWindowTitle(QStringLiteral("Instellen component"));
    auto *layout = new QVBoxLayout(this);
    auto *header = new QGridLayout;
    header->addWidget(new QLabel(QStringLiteral("&Component:"), this), 0, 0);
    cbxComponent = new QComboBox(this);
    cbxComponent->setObjectName(QStringLiteral("cbxComponent"));
    header->addWidget(cbxComponent, 0, 1);
    header->addWidget(new QLabel(QStringLiteral("Huidige gebruiker:"), this), 1, 0);
    lblCurrentUser = new QLabel(this);
    lblCurrentUser->setObjectName(QStringLiteral("lblCurrentUser"));
    header->addWidget(lblCurrentUser, 1, 1);
    layout->addLayout(header);

    auto *body = new QHBoxLayout;
    cxRTTIInspector = new QTableWidget(0, 2, this);
    cxRTTIInspector->setObjectName(QStringLiteral("cxRTTIInspector"));
    cxRTTIInspector->setHorizontalHeaderLabels({QStringLiteral("Eigenschap"), QStringLiteral("Waarde")});
    cxRTTIInspector->horizontalHeader()->resizeSection(0, 284);
    cxRTTIInspector->horizontalHeader()->setStretchLastSection(true);
    cxRTTIInspector->verticalHeader()->hide();
    body->addWidget(cxRTTIInspector, 1);
    auto *side = new QVBoxLayout;
    cbxGebruikers = new QComboBox(this);
    cbxGebruikers->setObjectName(QStringLiteral("cbxGebruikers"));
    side->addWidget(cbxGebruikers);
    // Creates a button, connects it and adds it to the side column, so the order of the calls
    // below is the order on screen. Without auto-default, Enter in the dialog does not press one
    // of these buttons by accident.
    auto button = [this, side](const char *name, const char *caption, void (TfrmEditComponent::*handler)()) {
        auto *b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, handler);
        side->addWidget(b);
        return b;
    };
    btnClose = button("btnClose", "Sluiten", &TfrmEditComponent::btnCloseClick);
    btnHerstel = button("btnHerstel", "Herstellen", &TfrmEditComponent::btnHerstelClick);
    btnMaakDefault = button("btnMaakDefault", "Maak default", &TfrmEditComponent::btnMaakDefaultClick);
    btnLaadDefault = button("btnLaadDefault", "Laad default", &TfrmEditComponent::btnLaadDefaultClick);
    btnLoadFrom = button("btnLoadFrom", "Laad van ...", &TfrmEditComponent::btnLoadFromClick);
    btnSaveAs = button("btnSaveAs", "Bewaar als ...", &TfrmEditComponent::btnSaveAsClick);
    btnClear = button("btnClear", "Wissen", &TfrmEditComponent::btnClearClick);
    btnLaadAllesVan = button("btnLaadAllesVan", "Laad alles van ...", &TfrmEditComponent::btnLaadAllesVanClick);
    side->addStretch(1);
    body->addLayout(side);
    layout->addLayout(body, 1);
    resize(640, 420);

    connect(cbxComponent, &QComboBox::currentIndexChanged, this, &TfrmEditComponent::cbxComponentPropertiesChange);
    connect(cxRTTIInspector, &QTableWidget::cellChanged, this, &TfrmEditComponent::InspectorEdited);
}

// Accepts null, which leaves the component list empty. m_form is set before the combo box is
// touched, because clearing and filling it can emit currentIndexChanged, and that handler already
// looks up the component through m_form.
void TfrmEditComponent::SetForm(TPlonixForm *form)
{
    m_form = form;
    ApplyVerticalGridStyleSheet(cxRTTIInspector, *PlonixStyleRepository().VerticalGridStyleSheet(
                                                     QString::fromLatin1(kVerticalGridStyleSheetPlonix)));
    cbxComponent->clear();
    if (form == nullptr) {
        return;
    }
    QStringList names;
    for (QObject *child : form->findChildren<QObject *>()) {
        // Only named children that the saver knows are listed. A name used by several children
        // appears once, since ShownComponent searches by name and can reach just one of them.
        if (!child->objectName().isEmpty() && form->PlonixFormSaver()->HasItem(child->objectName()) &&
            !names.contains(child->objectName())) {
            names.append(child->objectName());
        }
    }
    cbxComponent->addItems(names);
    if (!names.isEmpty()) {
        cbxComponent->setCurrentIndex(0);
    }
    // Refills even when the combo box emitted no signal, for instance when it was empty before and
    // no component qualifies now.
    FillInspector();
}

// Looks the object up again on each call instead of keeping a pointer, so a component deleted in
// the meantime gives null and not a dangling pointer. A closed window also gives null, because
// m_form is a QPointer.
QObject *TfrmEditComponent::ShownComponent() const
{
    if (!m_form || cbxComponent->currentText().isEmpty()) {
        return nullptr;
    }
    return m_form->findChild<QObject *>(cbxComponent->currentText());
}

void TfrmEditComponent::cbxComponentPropertiesChange()
{
    FillInspector();
}

// Lists the properties from the meta-object, inherited ones included, with the name in column 0
// and the value in column 1. m_filling stays on throughout, because setItem emits cellChanged and
// InspectorEdited would otherwise write each value back while the table is being built.
void TfrmEditComponent::FillInspector()
{
    m_filling = true;
    cxRTTIInspector->setRowCount(0);
    if (QObject *component = ShownComponent()) {
        const QMetaObject *meta = component->metaObject();
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            const int row = cxRTTIInspector->rowCount();
            cxRTTIInspector->insertRow(row);
            auto *name = new QTableWidgetItem(QString::fromLatin1(property.name()));
            name->setFlags(Qt::ItemIsEnabled);
            cxRTTIInspector->setItem(row, 0, name);
            auto *value = new QTableWidgetItem(PropertyText(component, property));
            // Without the editable flag a read-only property can be seen but not typed into.
            if (!property.isWritable()) {
                value->setFlags(Qt::ItemIsEnabled);
            }
            cxRTTIInspector->setItem(row, 1, value);
        }
    }
    m_filling = false;
}

// Handles only edits by the user in the value column. The property is found again by the name in
// column 0, so the row number need not match the property index.
void TfrmEditComponent::InspectorEdited(int row, int column)
{
    QObject *component = ShownComponent();
    if (m_filling || column != 1 || component == nullptr) {
        return;
    }
    const QByteArray name = cxRTTIInspector->item(row, 0)->text().toLatin1();
    const int index = component->metaObject()->indexOfProperty(name.constData());
    if (index < 0) {
        return;
    }
    const QMetaProperty property = component->metaObject()->property(index);
    ApplyPropertyText(component, property, cxRTTIInspector->item(row, 1)->text().trimmed());
    // Show what the property took.
    m_filling = true;
    // setText emits cellChanged again; m_filling stops that call from applying the text a second
    // time.
    cxRTTIInspector->item(row, 1)->setText(PropertyText(component, property));
    m_filling = false;
}

void TfrmEditComponent::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as restoring a minimised window.
    // Skipping it keeps the user chosen in cbxGebruikers.
    if (!event->spontaneous()) {
        FormShow();
    }
}

void TfrmEditComponent::FormShow()
{
    cbxGebruikers->clear();
    if (m_form) {
        QStringList users;
        Guarded([this, &users] { m_form->PlonixFormSaver()->GetUsers(users); });
        cbxGebruikers->addItems(users);
    }
    const QString current = Globals().UserName;
    // findText gives -1 when the current user is not in the list. Nothing is selected then, and
    // btnSaveAsClick does nothing until a user is chosen.
    cbxGebruikers->setCurrentIndex(cbxGebruikers->findText(current));
    lblCurrentUser->setText(current);
}

// Runs the work only while the edited window exists, so the lambdas may use m_form without a test.
// Only FirebirdError is caught; other exceptions pass on to the caller. Work after the failing
// statement in the lambda is skipped, so a success message placed last appears only on success.
template <class Work>
void TfrmEditComponent::Guarded(Work work)
{
    if (!m_form) {
        return;
    }
    try {
        work();
    } catch (const plonix::firebird::FirebirdError &error) {
        ShowMessageForm(error.Text(), 1, 0, 0);
    }
}

// Shows the refusal itself, so a caller only has to return on false.
bool TfrmEditComponent::MayAdminister()
{
    if (Globals().CanAdministerWindowSettings()) {
        return true;
    }
    ShowMessageForm(m_form ? m_form->Translate(kSection, QStringLiteral("S_GEENRECHTANDEREGEBRUIKER"),
                                               QStringLiteral("U heeft geen rechten om instellingen voor een andere "
                                                              "gebruiker of als standaard op te slaan."))
                           : QString(),
                    0, 0, 0);
    return false;
}

void TfrmEditComponent::btnCloseClick()
{
    accept();
}

void TfrmEditComponent::btnHerstelClick()
{
    Guarded([this] { m_form->PlonixFormSaver()->LoadUserSettings(); });
    FillInspector();
}

// The right is checked before the saver is called, so a refused user changes nothing in the stored
// defaults.
void TfrmEditComponent::btnMaakDefaultClick()
{
    if (!MayAdminister()) {
        return;
    }
    Guarded([this] { m_form->PlonixFormSaver()->SaveDefaultSettings(); });
}

// Loads the defaults for the component chosen in cbxComponent only, unlike btnHerstelClick and
// btnLoadFromClick, which pass no component.
void TfrmEditComponent::btnLaadDefaultClick()
{
    Guarded([this] { m_form->PlonixFormSaver()->LoadDefaultSettings(cbxComponent->currentText()); });
    FillInspector();
}

void TfrmEditComponent::btnLoadFromClick()
{
    Guarded([this] { m_form->PlonixFormSaver()->LoadSettings(cbxGebruikers->currentText()); });
    FillInspector();
}

void TfrmEditComponent::btnSaveAsClick()
{
    const QString user = cbxGebruikers->currentText();
    if (user.isEmpty()) {
        return;
    }
    // Saving under one's own name needs no special right. The name is compared first, so the
    // refusal message appears only when another user is chosen.
    if (user != Globals().UserName && !MayAdminister()) {
        return;
    }
    Guarded([this, &user] { m_form->PlonixFormSaver()->SaveSettings(user); });
}

void TfrmEditComponent::btnClearClick()
{
    if (!m_form) {
        return;
    }
    const QString question =
        m_form->Translate(kSection, QStringLiteral("S_WILTUDEGEBRUIKERSINSTELLINGENWISSEN"),
                          QStringLiteral("Wilt u de gebruikersinstellingen voor %s in dit venster wissen?"))
            .replace(QLatin1String("%s"), Globals().UserName);
    // Any answer other than yes, including closing the message, leaves the settings alone.
    if (ShowMessageForm(question, 3, 0, 0) != TPlonixForm::mrYes) {
        return;
    }
    Guarded([this] {
        m_form->PlonixFormSaver()->DeleteUserSettings();
        // Without this, closing the window could store the current settings again and undo the
        // deletion. It follows the delete, so a failed delete leaves SaveOnClose as it was.
        m_form->PlonixFormSaver()->SaveOnClose = false;
        ShowMessageForm(m_form->Translate(kSection, QStringLiteral("S_GEBRUIKERSINSTELLINGENGEWIST"),
                                          QStringLiteral("De gebruikersinstellingen zijn gewist.")),
                        2, 0, 0);
    });
}

void TfrmEditComponent::btnLaadAllesVanClick()
{
    if (!m_form) {
        return;
    }
    const QString source = cbxGebruikers->currentText();
    QString question = m_form->Translate(kSection, QStringLiteral("S_WILTUALLEGEBRUIKERSINSTELLINGENOVERNEMEN"),
                                         QStringLiteral("Wilt u alle gebruikersinstellingen van %s overnemen naar %s?"));
    // The two %s marks are filled one at a time, source first and current user second. The second
    // search starts behind the inserted name, so a name that itself contains %s is not filled in.
    // With source "JAN" and the mark at 39, the search goes on at 42. A translation with fewer
    // marks is shown with what it has.
    const int first = question.indexOf(QLatin1String("%s"));
    if (first >= 0) {
        question.replace(first, 2, source);
        const int second = question.indexOf(QLatin1String("%s"), first + source.size());
        if (second >= 0) {
            question.replace(second, 2, Globals().UserName);
        }
    }
    if (ShowMessageForm(question, 3, 0, 0) != TPlonixForm::mrYes) {
        return;
    }
    // The confirmation comes after the copy within the same guarded work, so a database error
    // shows its own message instead.
    Guarded([this, &source] {
        m_form->PlonixFormSaver()->CopyUserSettingsFrom(source);
        ShowMessageForm(m_form->Translate(kSection, QStringLiteral("S_GEBRUIKERSINSTELLINGENOVERGENOMEN"),
                                          QStringLiteral("De gebruikersinstellingen zijn overgenomen.")),
                        2, 0, 0);
    });
}
