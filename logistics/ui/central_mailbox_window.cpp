/*
 * Lists the orders of a date range and sends the selected ones, or receives new ones, through
 * TCentralMailbox. Reload fills the list and m_keys side by side, so a record's position leads to
 * its company and order number. A change of order runs ShowDetails, which reads that order into
 * m_shown and fills the lines and carts; a change of line runs ShowSortings, which takes its rows
 * from m_shown. The detail grids hold copies of the text, not the rows themselves. FormShow has to
 * run before exec, as it does the first reading and checks the mail folders.
 */
#include "logistics/ui/central_mailbox_window.h"

#include "core/general/date_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/key_fields.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "dataforms/grid_dataset.h"
#include "dataforms/ui/grid_view.h"
#include "platform/os/paths.h"
#include "windows/ui/busy_window.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// The columns of the order list (ORDER fields by name).
const char *const kColumns[] = { "OBDRNR", "OID", "OADMIN", "OMEDE", "OVAL", "OVCNT", "OVW", "OREF", "OBRON",
    "OODTM", "OVDTM", "OLDTM", "OOTD", "OVTD", "OLTD", "OBST", "OFACTNR", "OFDTM", "OFBEDR", "OFBETDTM",
    "OFBETOPM", "OFACKRT", "OFKORTB", "OKAR", "OAK", "OAL" };

constexpr int kOrderDateField = 20; // OIODTM
constexpr int kCompanyDateIndex = 21; // OBDRNR + OIODTM + OID

// Line fields the lines grid leaves out.
const char *const kHiddenLineFields[] = { "ORBDOR", "ORID", "ORREGNR", "ORSTBS", "ORSTKRR", "ORSTGRPT", "ORSTGLD",
    "ORSTVRT", "ORSTAFG", "ORATSTRLAF", "ORATPRETAF", "ORATSTRSAF", "ORATSTKSAF", "ORATSTTSAF", "ORSC1", "ORSC2",
    "ORSC3", "ORSC4", "ORSW1", "ORSW2", "ORSW3", "ORSW4", "ORBVLK", "OROASRGN", "ORPRDVBN", "ORAANBID" };

QStringList GridFieldNames(const std::vector<TMailboxField> &fields, std::initializer_list<const char *> hidden = {})
{
    QStringList names;
    for (const TMailboxField &f : fields) {
        bool shown = true;
        for (const char *h : hidden) {
            shown = shown && QLatin1String(h) != QLatin1String(f.name);
        }
        if (shown) {
            names << QString::fromLatin1(f.name);
        }
    }
    return names;
}

// The column caption of a field: the dictionary's, else its name.
QString ColumnCaption(const char *tableName, const QString &fieldName)
{
    const QString table = QString::fromLatin1(tableName);
    const QString padded = PaddedDictionaryName(table);
    // Places the shared dictionary table on the field records of this table; the loop walks on
    // while the table name and the record type F still match. The cursor stays where the walk
    // ended. A dictionary that is absent or not active leaves the field name as caption.
    SeekDictionary(table, QStringLiteral("F   "));
    for (TDbfTb *dictionary = TheDictionaryTable.get();
         dictionary != nullptr && dictionary->Active() && !dictionary->Eof()
         && dictionary->GetFieldPadded(kDbfsBestNaam).compare(padded, Qt::CaseInsensitive) == 0
         && dictionary->GetFieldText(kDbfsSrtRec).startsWith(QLatin1Char('F'));
         dictionary->Next()) {
        if (dictionary->GetFieldText(kDbfsDivNaam).trimmed().compare(fieldName, Qt::CaseInsensitive) == 0) {
            const QString caption = dictionary->GetFieldText(kDbfsKolomSchr).trimmed();
            return caption.isEmpty() ? fieldName : caption;
        }
    }
    return fieldName;
}

// The fields stored as "yyyymmddhhnn" (delivery date and time, the send
// time); the grids show them as dates a grower reads.
bool IsStampField(const QString &fieldName)
{
    return fieldName == QLatin1String("ORIVDTM") || fieldName == QLatin1String("OREDITIJD");
}

// A read-only set of text columns that opens empty: the fetcher gives no rows until Fill replaces
// it, so a grid has its columns before any order is read.
TGridDataSet *TextDataSet(QObject *owner, const QString &name, const char *tableName, const QStringList &fieldNames)
{
    auto *set = new TGridDataSet(owner);
    set->Name = name;
    std::vector<TGridField> fields;
    for (const QString &fieldName : fieldNames) {
        TGridField f;
        f.FieldName = fieldName;
        f.DisplayLabel = ColumnCaption(tableName, fieldName);
        f.DataType = QMetaType::QString;
        f.ReadOnly = true;
        fields.push_back(f);
    }
    set->SetFields(fields);
    set->ReadOnly = true;
    set->SetFetcher([] { return std::vector<QVariantList>(); });
    set->Open();
    return set;
}

// Copies the values out of the rows, in the order of the set's fields, and lets the fetcher share
// that copy. The pointers need to hold only during this call, because ShowDetails overwrites the
// rows behind them at the next order.
void Fill(TGridDataSet *set, const std::vector<const TMailboxRow *> &rows)
{
    auto values = std::make_shared<std::vector<QVariantList>>();
    for (const TMailboxRow *row : rows) {
        QVariantList list;
        for (const TGridField &f : set->Fields()) {
            const QString value = row->Value(f.FieldName);
            list << (IsStampField(f.FieldName) ? StampDisplayText(value) : value);
        }
        values->push_back(list);
    }
    set->SetFetcher([values] { return *values; });
    set->Refresh();
}

TcxGridDBTableView *DetailView(QWidget *parent, const QString &name, TGridDataSet *set)
{
    auto *view = new TcxGridDBTableView(parent);
    view->setObjectName(name);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->SetDataSet(set);
    return view;
}

} // namespace

// Turns "202403151430" into "15-03-2024 14:30" and "20240315" into "15-03-2024". Text of another
// length, with other characters or with an impossible date comes back unchanged, so odd contents
// stay visible.
QString StampDisplayText(const QString &stamp)
{
    const QString text = stamp.trimmed();
    if (text.size() != 12 && text.size() != 8) {
        return stamp;
    }
    for (const QChar c : text) {
        if (!c.isDigit()) {
            return stamp;
        }
    }
    // A blank date is stored as zeros.
    if (text.count(QLatin1Char('0')) == text.size()) {
        return QString();
    }
    const QDate date = QDate::fromString(text.left(8), QStringLiteral("yyyyMMdd"));
    if (!date.isValid()) {
        return stamp;
    }
    const QString day = date.toString(QStringLiteral("dd-MM-yyyy"));
    if (text.size() == 8) {
        return day;
    }
    return day + QLatin1Char(' ') + text.mid(8, 2) + QLatin1Char(':') + text.mid(10, 2);
}

namespace {

// Empty for text that is not a date; Reload then reads nothing and shows an empty list.
QString Ymd(const QString &dateText)
{
    const TDateTime date = TextToDate(dateText);
    return date == kNoDate ? QString() : DateToYmd(date);
}

// A blank setting is refused before the path is resolved, and a path that leads to a file fails as
// well.
bool FolderExists(const QString &folder)
{
    return !folder.trimmed().isEmpty() && QFileInfo(plonix::os::ResolvePath(folder.trimmed())).isDir();
}

} // namespace

// The data sets come first, then the views on them, then the signals. Each set opens empty; the
// first reading of orders is left to FormShow.
TfrmCentralePostbus::TfrmCentralePostbus(QWidget *parent)
    : TQGridForm(parent)
    , m_mailbox(std::make_unique<TCentralMailbox>(this, CurrentCompanyNumber, false))
{
    setObjectName(u"frmCentralePostbus"_s);
    setWindowTitle(u"Centrale Postbus"_s);
    cdsOrders = new TGridDataSet(this);
    cdsOrders->Name = u"qryOrders"_s;
    cdsOrders->KeyField = u"BEDRNRORDNR"_s;
    std::vector<TGridField> fields;
    for (const char *name : kColumns) {
        TGridField f;
        f.FieldName = QString::fromUtf8(name);
        f.DisplayLabel = ColumnCaption("ORDER", f.FieldName);
        f.DataType = QMetaType::QString;
        f.ReadOnly = true;
        fields.push_back(f);
    }
    cdsOrders->SetFields(fields);
    cdsOrders->ReadOnly = true;
    cdsOrders->SetFetcher([] { return std::vector<QVariantList>(); });
    cdsOrders->Open();
    dsMain->SetDataSet(cdsOrders);
    if (grdMainView != nullptr) {
        grdMainView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    pnlButtons->hide();
    aNew->setEnabled(false);
    aEdit->setEnabled(false);
    aDelete->setEnabled(false);

    // The lines (with the sorting rows of the focused line) and the carts
    // of the focused order.
    cdsLines = TextDataSet(this, u"qryOrdreg"_s, "ORDREG", [] {
        // Starts from the mailbox's full field list, so a field added there appears in the grid
        // unless kHiddenLineFields names it too.
        QStringList names = GridFieldNames(MailboxLineFields());
        for (const char *hidden : kHiddenLineFields) {
            names.removeAll(QString::fromLatin1(hidden));
        }
        return names;
    }());
    cdsSortings = TextDataSet(this, u"qryOrdsort"_s, "ORDSORT", { u"OSVNR"_s, u"OSSORT"_s, u"OSWRD"_s, u"OSOMS"_s });
    cdsCarts = TextDataSet(this, u"qryKarbel"_s, "KARBEL", GridFieldNames(MailboxCartFields()));
    auto *details = new QTabWidget(pnlGrid);
    details->setObjectName(u"pcDetails"_s);
    auto *linesPage = new QWidget(details);
    auto *linesLayout = new QVBoxLayout(linesPage);
    grdLinesView = DetailView(linesPage, u"grdOrdregView"_s, cdsLines);
    grdSortingsView = DetailView(linesPage, u"grdOrdsortView"_s, cdsSortings);
    linesLayout->addWidget(grdLinesView, 2);
    linesLayout->addWidget(grdSortingsView, 1);
    details->addTab(linesPage, u"Orderregels"_s);
    grdCartsView = DetailView(details, u"grdKarbelView"_s, cdsCarts);
    details->addTab(grdCartsView, u"Karbelading"_s);
    if (pnlGrid->layout() != nullptr) {
        pnlGrid->layout()->addWidget(details);
    }
    connect(cdsOrders, &TGridDataSet::DataChanged, this, [this](int field) {
        // A negative number is taken as a change of record or of the whole set; a change of a
        // single field needs no new reading.
        if (field < 0) {
            ShowDetails();
        }
    });
    connect(cdsLines, &TGridDataSet::DataChanged, this, [this](int field) {
        if (field < 0) {
            ShowSortings();
        }
    });

    auto *dates = new QFrame(pnlTop);
    dates->setObjectName(u"pnlDatums"_s);
    auto *datesLayout = new QHBoxLayout(dates);
    edtDatumVA = new QLineEdit(dates);
    edtDatumVA->setObjectName(u"edtDatumVA"_s);
    edtDatumTM = new QLineEdit(dates);
    edtDatumTM->setObjectName(u"edtDatumTM"_s);
    datesLayout->addWidget(new QLabel(u"Datum vanaf:"_s, dates));
    datesLayout->addWidget(edtDatumVA);
    datesLayout->addWidget(new QLabel(u"Datum t/m:"_s, dates));
    datesLayout->addWidget(edtDatumTM);
    if (pnlTop->layout() != nullptr) {
        pnlTop->layout()->addWidget(dates);
    }
    // The dates first, then their change events: making the window reads
    // nothing.
    edtDatumVA->setText(DateToText(10, WorkingDate - 10));
    // Both ends count, so the opening range spans eleven days.
    edtDatumTM->setText(DateToText(10, WorkingDate));
    connect(edtDatumVA, &QLineEdit::editingFinished, this, [this] { Reload(); });
    connect(edtDatumTM, &QLineEdit::editingFinished, this, [this] { Reload(); });

    aExporteer = new QAction(u"Verzenden"_s, this);
    aExporteer->setObjectName(u"aExporteer"_s);
    aImporteer = new QAction(u"Ontvangen"_s, this);
    aImporteer->setObjectName(u"aImporteer"_s);
    addAction(aExporteer);
    addAction(aImporteer);
    auto *sendButton = new QPushButton(aExporteer->text(), pnlBottom);
    sendButton->setObjectName(u"btnVerzenden"_s);
    auto *receiveButton = new QPushButton(aImporteer->text(), pnlBottom);
    receiveButton->setObjectName(u"btnOntvangen"_s);
    if (pnlBottom->layout() != nullptr) {
        pnlBottom->layout()->addWidget(sendButton);
        pnlBottom->layout()->addWidget(receiveButton);
    }
    connect(aExporteer, &QAction::triggered, this, [this] { aExporteerExecute(); });
    connect(aImporteer, &QAction::triggered, this, [this] { aImporteerExecute(); });
    // The buttons go through the actions, so a click and the action run the same code, and
    // disabling the action stops both.
    connect(sendButton, &QPushButton::clicked, aExporteer, &QAction::trigger);
    connect(receiveButton, &QPushButton::clicked, aImporteer, &QAction::trigger);
}

TfrmCentralePostbus::~TfrmCentralePostbus() = default;

// Reads the list before it checks the folders. A throw here keeps the window from opening, since
// OpenCentralMailboxWindow catches it before exec. Call it once per window: each call adds the
// mail address to the title again.
void TfrmCentralePostbus::FormShow()
{
    Reload();
    setWindowTitle(windowTitle() + u" ["_s + m_mailbox->MailAddress() + u"]"_s);
    if (!FolderExists(m_mailbox->SendFolder())) {
        throw std::runtime_error("Geen of ongeldige map opgegeven voor te verzenden berichten");
    }
    if (!FolderExists(m_mailbox->ReceiveFolder())) {
        throw std::runtime_error("Geen of ongeldige map opgegeven voor te ontvangen berichten");
    }
}

// Rebuilds the list and m_keys together. With a wrong or reversed date range the reading is
// skipped but the refresh still happens, so the list becomes empty instead of keeping the old
// orders.
void TfrmCentralePostbus::Reload()
{
    const QString from = Ymd(edtDatumVA->text());
    const QString to = Ymd(edtDatumTM->text());
    auto rows = std::make_shared<std::vector<QVariantList>>();
    m_keys.clear();
    if (!from.isEmpty() && !to.isEmpty() && from <= to) {
        QStringList companies;
        {
            // The order index begins with the company, so the range is searched company by
            // company. This block ends the use of the company table before the orders are opened.
            table_use::TTableUse use(this, nullptr, TableIdBEDRF);
            if (use) {
                for (use->First(); !use->Eof(); use->Next()) {
                    if (!table_use::PaddedField(*use.Table(), 1).trimmed().isEmpty()) {
                        // Kept padded, because the walk below compares it with the padded field of
                        // the order.
                        companies << table_use::PaddedField(*use.Table(), 1);
                    }
                }
            }
        }
        table_use::TTableUse use(this, nullptr, TableIdORDER);
        if (use) {
            TDbfTb &t = *use.Table();
            TIndexScope scope(t, kCompanyDateIndex);
            std::vector<int> numbers;
            for (const char *name : kColumns) {
                int number = 0;
                // Looks up the field numbers once, before the walk. A column the table lacks keeps
                // 0 and gives empty text, so the values stay lined up with kColumns.
                for (int n = 1; n <= t.FieldCount() && number == 0; ++n) {
                    number = t.FieldName(n).trimmed().compare(QLatin1String(name), Qt::CaseInsensitive) == 0 ? n : 0;
                }
                numbers.push_back(number);
            }
            for (const QString &company : std::as_const(companies)) {
                const QString key[2] = { company, from };
                // Starts at the company's first order date in the range. The walk ends at another
                // company or past the last date: for 20240301 to 20240311, an order of 20240311 is
                // still included.
                t.FindKeyFields(key, TKeyFields { 2, 1, std::uint16_t(kOrderDateField) });
                for (; !t.Eof() && table_use::PaddedField(t, 1) == company
                       && table_use::PaddedField(t, kOrderDateField) <= to;
                     t.Next()) {
                    if (table_use::PaddedField(t, kOrderDateField) < from) {
                        continue;
                    }
                    QVariantList values;
                    for (int n : numbers) {
                        values << (n > 0 ? table_use::PaddedField(t, n) : QString());
                    }
                    rows->push_back(values);
                    // Added together with the row, so that record n of the list and m_keys[n] are
                    // the same order. If one got an entry without the other, the wrong order would
                    // be shown and sent.
                    m_keys.push_back(table_use::PaddedField(t, 1) + table_use::PaddedField(t, 2));
                }
            }
        }
    }
    cdsOrders->SetFetcher([rows] { return *rows; });
    cdsOrders->Refresh();
    ShowDetails();
}

void TfrmCentralePostbus::ShowDetails()
{
    // Emptied first, so that without a current order the detail grids become blank. It must be
    // filled before the grids are, since a change in the lines can call ShowSortings, which reads
    // it.
    m_shown = {};
    const int record = cdsOrders->CurrentRow();
    if (record >= 0 && record < int(m_keys.size())) {
        const QString &key = m_keys[std::size_t(record)];
        // Splits what Reload joined: "00112345" gives company "001" and order "12345". This holds
        // only while the padded company field is three characters wide.
        ReadMailboxOrder(key.left(3), key.mid(3), m_shown);
    }
    std::vector<const TMailboxRow *> lines, carts;
    for (const TMailboxLine &line : m_shown.lines) {
        lines.push_back(&line.row);
    }
    for (const TMailboxRow &cart : m_shown.carts) {
        carts.push_back(&cart);
    }
    Fill(cdsLines, lines);
    Fill(cdsCarts, carts);
    if (!m_shown.lines.empty()) {
        cdsLines->SetCurrentRow(0);
    }
    // Also needed for an order without lines, where no row is chosen and the sortings of the
    // previous order must go.
    ShowSortings();
}

void TfrmCentralePostbus::ShowSortings()
{
    std::vector<const TMailboxRow *> sortings;
    const int line = cdsLines->CurrentRow();
    // The lines grid was filled in the order of m_shown.lines, so its current row serves as the
    // index here.
    if (line >= 0 && line < int(m_shown.lines.size())) {
        for (const TMailboxRow &sorting : m_shown.lines[std::size_t(line)].sortings) {
            sortings.push_back(&sorting);
        }
    }
    Fill(cdsSortings, sortings);
}

QStringList TfrmCentralePostbus::SelectedOrderKeys() const
{
    QStringList keys;
    std::vector<int> records;
    if (grdMainView != nullptr) {
        for (int row : grdMainView->SelectedRows()) {
            // m_keys counts records of the data set while the grid counts displayed rows, so the
            // row is converted first.
            records.push_back(grdMainView->RecordOfRow(row));
        }
    }
    if (records.empty()) {
        records.push_back(cdsOrders->CurrentRow());
    }
    for (int record : records) {
        // An index outside m_keys stands for no order and is dropped; the result can be empty, in
        // which case nothing is sent.
        if (record >= 0 && record < int(m_keys.size())) {
            keys << m_keys[std::size_t(record)];
        }
    }
    return keys;
}

// Bundles the questions, messages and progress that the mailbox calls back for. The callbacks hold
// a pointer to this window and must not outlive it.
TCentralMailbox::TUserInterface TfrmCentralePostbus::Ui()
{
    TCentralMailbox::TUserInterface ui;
    ui.ask = [this](const QString &question) { return AskYesNo(this, 2, windowTitle(), question, 1); };
    ui.inform = [](const QString &text) { ShowGlyphMessage(1, text, QStringList(), 0); };
    ui.error = [](const QString &text) { ShowGlyphMessage(3, text, QStringList(), 0); };
    ui.log = [](const QString &text, double seconds) {
        if (TheMessageLogger) {
            TheMessageLogger->AddMessage(text, {}, true, seconds);
        }
    };
    // The busy window over this one while the orders are put ready; the
    // mill turns half a step per order.
    auto busy = std::make_shared<std::unique_ptr<TfrmBezigMet>>();
    // The callbacks share one holder, also when they are copied, so progress and end reach the
    // window that begin made. The holder exists from the start, the window only from begin to end.
    ui.begin = [this, busy](int) {
        QApplication::processEvents();
        *busy = std::make_unique<TfrmBezigMet>(this);
        (*busy)->pnlTop->setText(u"Bezig met klaarzetten voor verzending"_s);
        (*busy)->show();
        // Lets the busy window be drawn before control goes back to the caller.
        QApplication::processEvents();
    };
    ui.progress = [busy](int, int) {
        // A call before begin or after end finds no window and does nothing.
        if (*busy) {
            (*busy)->SetProgress(0.5);
        }
    };
    ui.end = [busy] {
        if (*busy) {
            (*busy)->hide();
        }
        busy->reset();
    };
    return ui;
}

void TfrmCentralePostbus::aExporteerExecute()
{
    const QStringList keys = SelectedOrderKeys();
    if (keys.isEmpty()) {
        return;
    }
    m_mailbox->ExportSelected(keys, Ui());
}

void TfrmCentralePostbus::aImporteerExecute()
{
    m_mailbox->ImportReceived(Ui());
    // Received orders may fall within the dates shown, so the list and its keys are read again.
    Reload();
}

void OpenCentralMailboxWindow(QWidget *parent)
{
    try {
        // The window is a local object and is gone before the catch block runs, so the message of
        // a failed constructor or FormShow, such as a missing folder, appears without it.
        TfrmCentralePostbus window(parent);
        window.FormShow();
        window.exec();
    } catch (const std::exception &error) {
        ShowGlyphMessage(3, QString::fromUtf8(error.what()), QStringList(), 0);
    }
}
