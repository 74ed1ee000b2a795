/*
 * Runs a modal dialog that lists the files of one folder and, on request, those among them that
 * contain a text. The shared state is m_directory: SetDirectory stores it, FillFileList reads it
 * to fill the left list, and the search, the dates and the opening of a file put it in front of a
 * bare file name. SetDirectory therefore has to come before FillFileList. The search goes through
 * the entries of the left list and copies the names that match to the right one. Choosing a folder
 * and opening a file run through the replaceable functions chooseFolder and openFile.
 */
#include "core/ui/text_search_window.h"

#include "core/text_search_files.h"
#include "core/interaction.h"
#include "platform/os/process.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

const QString kNoFileDate = QStringLiteral("...");
constexpr int kProgressScale = 1000;
// Pending events run this often during a search, not after every block: a
// large file then reads at disk speed and the window stays alive.
constexpr qint64 kEventIntervalMs = 50;

// "/data/in" becomes "/data/in/", so a file name can be appended directly. An empty folder stays
// empty: a slash added to it would name the root, and FillFileList would no longer see that there
// is no folder.
QString WithSlash(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/'))) {
        return folder;
    }
    return folder + QLatin1Char('/');
}

// "Bestand openen met kladblok": the desktop's plain text editor, the first
// of these that is installed; the desktop's program for the file otherwise.
void OpenWithDesktop(const QString &path, bool withEditor)
{
    if (withEditor) {
        for (const char *name : { "gnome-text-editor", "gedit", "mousepad", "kate", "kwrite", "xed",
                 "pluma", "featherpad", "leafpad" }) {
            const QString program = QStandardPaths::findExecutable(QString::fromLatin1(name));
            if (!program.isEmpty()) {
                plonix::os::StartDetached(program, { path }, QFileInfo(path).absolutePath());
                return;
            }
        }
    }
    plonix::os::ShellOpen(path);
}

// The list and the label arrive as children of the dialog. Adding them to the layout makes them
// children of the panel, so they then live and move with it in the splitter.
QWidget *ListPanel(QWidget *parent, const QString &caption, QListWidget *list, QLabel *dateLabel)
{
    auto *panel = new QWidget(parent);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(caption, panel));
    layout->addWidget(list, 1);
    auto *dateRow = new QHBoxLayout;
    dateRow->addWidget(new QLabel(QStringLiteral("Bestandsdatum:"), panel));
    dateRow->addWidget(dateLabel, 1);
    layout->addLayout(dateRow);
    return panel;
}

} // namespace

TfrmZoekTekstBestand::TfrmZoekTekstBestand(QWidget *parent)
    : QDialog(parent)
    , chooseFolder([](QWidget *owner, const QString &start) {
        const QString folder
            = QFileDialog::getExistingDirectory(owner, QStringLiteral("Kies Directory"), start);
        return folder;
    })
    , openFile(OpenWithDesktop)
{
    setObjectName(QStringLiteral("frmZoekTekstBestand"));
    setWindowTitle(QStringLiteral("Zoeken naar tekst in bestand"));
    resize(760, 520);
    auto *layout = new QVBoxLayout(this);

    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("pnlTop"));
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("Zoeken naar:"), top));
    edtZoek = new QLineEdit(top);
    edtZoek->setObjectName(QStringLiteral("edtZoek"));
    searchRow->addWidget(edtZoek, 1);
    btnZoek = new QPushButton(QStringLiteral("&Zoek"), top);
    btnZoek->setObjectName(QStringLiteral("btnZoek"));
    // Push buttons in a QDialog are auto-default, and Enter in the search field also reaches the
    // dialog. With returnPressed connected as well, one Enter would start the search twice.
    btnZoek->setAutoDefault(false);
    searchRow->addWidget(btnZoek);
    Button2 = new QPushButton(QStringLiteral("&Map kiezen"), top);
    Button2->setObjectName(QStringLiteral("Button2"));
    // Otherwise Enter in the search field could open the folder chooser.
    Button2->setAutoDefault(false);
    searchRow->addWidget(Button2);
    topLayout->addLayout(searchRow);
    auto *optionRow = new QHBoxLayout;
    cbxCaseSensitive = new QCheckBox(QStringLiteral("Hoofdlettergevoelig"), top);
    cbxCaseSensitive->setObjectName(QStringLiteral("cbxCaseSensitive"));
    cbxNotepad = new QCheckBox(QStringLiteral("Bestand openen met kladblok"), top);
    cbxNotepad->setObjectName(QStringLiteral("cbxNotepad"));
    optionRow->addWidget(cbxCaseSensitive);
    optionRow->addWidget(cbxNotepad);
    optionRow->addStretch(1);
    topLayout->addLayout(optionRow);
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(new QLabel(QStringLiteral("Gekozen directory: "), top));
    lblDir = new QLabel(top);
    lblDir->setObjectName(QStringLiteral("lblDir"));
    folderRow->addWidget(lblDir, 1);
    topLayout->addLayout(folderRow);
    layout->addWidget(top);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // The bar works with int while file sizes are 64-bit, so it shows thousandths of a file and
    // not bytes.
    ProgressBar1->setRange(0, kProgressScale);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    layout->addWidget(ProgressBar1);

    lbBestanden = new QListWidget(this);
    lbBestanden->setObjectName(QStringLiteral("lbBestanden"));
    lbGevondenBestanden = new QListWidget(this);
    lbGevondenBestanden->setObjectName(QStringLiteral("lbGevondenBestanden"));
    lblBestDatum1 = new QLabel(kNoFileDate, this);
    lblBestDatum1->setObjectName(QStringLiteral("lblBestDatum1"));
    lblBestDatum2 = new QLabel(kNoFileDate, this);
    lblBestDatum2->setObjectName(QStringLiteral("lblBestDatum2"));
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(ListPanel(
        splitter, QStringLiteral("Bestanden in gekozen directory"), lbBestanden, lblBestDatum1));
    splitter->addWidget(ListPanel(splitter,
        QStringLiteral("Bestanden in gekozen directory waarin de zoekterm voorkomt"),
        lbGevondenBestanden, lblBestDatum2));
    layout->addWidget(splitter, 1);

    connect(btnZoek, &QPushButton::clicked, this, &TfrmZoekTekstBestand::btnZoekClick);
    connect(edtZoek, &QLineEdit::returnPressed, this, &TfrmZoekTekstBestand::btnZoekClick);
    connect(Button2, &QPushButton::clicked, this, &TfrmZoekTekstBestand::Button2Click);
    for (QListWidget *list : { lbBestanden, lbGevondenBestanden }) {
        QLabel *label = list == lbBestanden ? lblBestDatum1 : lblBestDatum2;
        connect(list, &QListWidget::currentRowChanged, this,
            [this, list, label](int) { ShowDate(list, label); });
        // A click on the row that is already current changes no row, so currentRowChanged stays
        // silent. This connection gives the date then, for instance for the first row after a
        // fill.
        connect(list, &QListWidget::itemClicked, this,
            [this, list, label](QListWidgetItem *) { ShowDate(list, label); });
        connect(list, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { OpenWithShell(item->text()); });
        list->installEventFilter(this);
    }

}

void TfrmZoekTekstBestand::SetDirectory(const QString &folder)
{
    m_directory = WithSlash(folder);
    lblDir->setText(m_directory);
}

void TfrmZoekTekstBestand::FillFileList()
{
    lblBestDatum1->setText(kNoFileDate);
    // Clearing the list and selecting its first row would otherwise run ShowDate. With the signals
    // blocked until the function returns, the label keeps its placeholder until the user picks a
    // row.
    const QSignalBlocker blocker(lbBestanden);
    lbBestanden->clear();
    if (!m_directory.isEmpty()) {
        lbBestanden->addItems(FolderFileNames(m_directory));
    }
    if (lbBestanden->count() > 0) {
        lbBestanden->setCurrentRow(0);
    }
}

void TfrmZoekTekstBestand::btnZoekClick()
{
    const QString text = edtZoek->text();
    if (text.isEmpty()) {
        Interaction().ShowOkBox(TOkBoxKind::Information, QStringLiteral("Geef een zoekterm op"));
        return;
    }
    lblBestDatum2->setText(kNoFileDate);
    // As in FillFileList, the first hit gets selected at the end without its date being shown.
    const QSignalBlocker blocker(lbGevondenBestanden);
    lbGevondenBestanden->clear();
    const bool caseSensitive = cbxCaseSensitive->isChecked();
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    const TSearchProgress progress = [this, &sinceEvents](qint64 position, qint64 size) {
        // The product is taken in 64 bits before the division: 3145728 of 4194304 bytes gives 750.
        // An empty file has size 0 and must not be divided by.
        ProgressBar1->setValue(size > 0 ? int(position * kProgressScale / size) : 0);
        if (sinceEvents.elapsed() >= kEventIntervalMs) {
            QCoreApplication::processEvents();
            // Restarted after the events have run, so the time they took does not count towards
            // the next interval.
            sinceEvents.restart();
        }
    };
    for (int i = 0; i < lbBestanden->count(); ++i) {
        const QString name = lbBestanden->item(i)->text();
        // Zero counts as a hit too; only a negative result leaves the file out.
        if (FindTextInFile(text, m_directory + name, caseSensitive, progress) >= 0) {
            lbGevondenBestanden->addItem(name);
        }
    }
    ProgressBar1->setValue(0);
    if (lbGevondenBestanden->count() > 0) {
        lbGevondenBestanden->setCurrentRow(0);
    }
}

void TfrmZoekTekstBestand::Button2Click()
{
    // Calling an empty std::function throws, so without a chooser the button does nothing.
    if (!chooseFolder) {
        return;
    }
    const QString chosen = chooseFolder(this, m_directory);
    // After a cancel the folder and both lists stay as they were.
    if (chosen.isEmpty()) {
        return;
    }
    SetDirectory(chosen);
    FillFileList();
}

// Takes the bare name as it stands in either list; m_directory already ends in a slash. The check
// box is read at this moment, so ticking it also affects files listed earlier.
void TfrmZoekTekstBestand::OpenWithShell(const QString &fileName)
{
    if (fileName.isEmpty() || !openFile) {
        return;
    }
    openFile(m_directory + fileName, cbxNotepad->isChecked());
}

void TfrmZoekTekstBestand::ShowDate(QListWidget *list, QLabel *label)
{
    // There is no current item when the list is empty or has just been cleared; the label then
    // falls back to the placeholder.
    const QListWidgetItem *item = list->currentItem();
    label->setText(item == nullptr ? kNoFileDate : FileDateText(m_directory + item->text()));
}

// Receives the events of both lists before the lists do. Enter opens the current entry and is
// swallowed even when there is none, so it reaches neither the list nor the dialog behind it.
// Other events take the normal route.
bool TfrmZoekTekstBestand::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *list = qobject_cast<QListWidget *>(watched);
        // The cast is valid only because the event type was checked first.
        const auto *key = static_cast<QKeyEvent *>(event);
        if (list != nullptr && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            if (const QListWidgetItem *item = list->currentItem()) {
                OpenWithShell(item->text());
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ShowTextSearch(QWidget *owner, const QString &folder)
{
    TfrmZoekTekstBestand window(owner);
    // A folder of blanks becomes empty here, which gives an empty file list. Both calls come
    // before exec, which does not return until the window closes.
    window.SetDirectory(folder.trimmed());
    window.FillFileList();
    window.exec();
}
