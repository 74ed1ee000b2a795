/*
 * Prints labels in two kinds of job on a common frame: plant passport labels made from the answers
 * given, and product labels for the lines of an order. The frame opens the tables, shows the
 * output menu and prepares the label printer. A job's DoeAfdruk then calls BeginRun, puts its
 * values in ProgramValues, prints, ends the document and finishes with EndRun. Failures and
 * exceptions become an abort request, which EndRun turns into a return to the menu. The functions
 * at the end start the order job from an order lines window and register it with the order
 * services.
 */
#include "logistics/ui/order_labels.h"

#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/table_registry.h"
#include "core/trade_rules.h"
#include "masters/company.h"
#include "masters/system_settings.h"
#include "orders/order.h"
#include "orders/order_neighbours.h"
#include "platform/os/paths.h"
#include "platform/os/system_info.h"
#include "printing/ui/preview_panel.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Output kinds count from 1 in the order of the menu of BuildOutputMenu: 1 is the screen, 2 the
// printer and 3 a PDF.
constexpr int kScreen = 1;
constexpr int kPdf = 3;

// ORDREG fields.
constexpr int kLineOrderKey = 1;
constexpr int kLineNumber = 3;
constexpr int kLineProduct = 6;
constexpr int kLinePiecesPerPackage = 11;
constexpr int kLinePackages = 12;
constexpr int kLineTotalPieces = 13;
// A line with a blank layout gets no labels.
constexpr int kLineLayout = 59;
// Counted in pieces, like the total: the total minus this is what still needs labels.
constexpr int kLineLabelled = 61;

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int RoundHalfAway(double value) { return int(std::round(value)); }

bool HasScreen()
{
    // On these Qt platforms nobody can answer a file dialog, so BeginRun does not open one.
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

// Exactly the record of the leading key parts of index 1 (numbers stand
// right-aligned, codes left-aligned in their fields); false when there is
// none.
bool PositionExactly(TDbfTb *table, const QStringList &keys)
{
    if (table == nullptr) {
        return false;
    }
    table->SetIndexNr(1);
    // The first element holds the number of key parts; the field numbers follow from position 1,
    // hence the i + 1 below.
    TKeyFields fields { std::uint16_t(keys.size()) };
    for (int i = 0; i < keys.size(); ++i) {
        // Where the index's key map has no entry for a part, the part's own position serves as the
        // field number.
        fields.push_back(std::uint16_t(table->KeyMap().size() > std::size_t(i + 1) ? table->KeyMap()[std::size_t(i + 1)]
                                                                                    : i + 1));
    }
    // Tries all parts right-aligned first and then all left-aligned. With widths 3 and 5, the keys
    // "1" and "25" are sought as "  1" and "   25", then as "1  " and "25   ".
    for (bool right : { true, false }) {
        std::vector<QString> values;
        for (int i = 0; i < keys.size(); ++i) {
            const int width = table->FieldSize(fields[std::size_t(i + 1)]);
            const QString text = keys[i].trimmed().left(width);
            values.push_back(right ? text.rightJustified(width) : text.leftJustified(width));
        }
        if (!table->FindKeyFields(values, fields) || table->Eof()) {
            continue;
        }
        // The record is compared field by field, so that landing on a neighbouring one does not
        // pass for a match.
        bool same = true;
        for (int i = 0; i < keys.size(); ++i) {
            same = same && table->GetFieldPadded(fields[std::size_t(i + 1)]) == values[std::size_t(i)];
        }
        if (same) {
            return true;
        }
    }
    return false;
}

// The countries whose layout carries the country picture.
bool IsCountryLayout(const QString &code)
{
    static const QStringList kCountries = { u"AT"_s, u"BE"_s, u"CH"_s, u"CZ"_s, u"DE"_s, u"ES"_s,
                                            u"FR"_s, u"GB"_s, u"GR"_s, u"HU"_s, u"IT"_s, u"NL"_s,
                                            u"PL"_s, u"PT"_s, u"RU"_s, u"SK"_s };
    // "1NL" is accepted, being a 1 followed by a listed country; "1XX" and "ALG" are not.
    return (code.size() == 3 && code.startsWith(QLatin1Char('1')) && kCountries.contains(code.mid(1))) ||
           code == QLatin1String("2DE") || code == QLatin1String("3DE");
}

QString CountryPicture(const QString &code)
{
    if (code == QLatin1String("2DE")) {
        return u"PICTURES/Draceana-5stam-DE-BM-600527.bmp"_s;
    }
    if (code == QLatin1String("3DE")) {
        return u"PICTURES/Draceana-DE-BM-600527-V01.bmp"_s;
    }
    // Any other code would also yield a file name here, so callers check IsCountryLayout first.
    // "1BE" gives the name with "BE" in the middle.
    return u"PICTURES/Dracaenamarginata-5stam-"_s + code.mid(1) + u"-BA-600527.bmp"_s;
}

} // namespace

// Mode "F" gives one label per package, "S" one per piece, and any other mode a single label for
// the line. Take 100 pieces in 5 packages of 20, with 40 labelled. "F" gives 5 labels, or 3 for
// the remainder (60 / 20); "S" gives 100 or 60; otherwise it is 1 label with the text "5 x 20".
TProductLabelCount ProductLabelCount(const QString &mode, bool onlyRemaining, double piecesPerPackage,
                                     const QString &piecesPerPackageText, double packages,
                                     const QString &packagesText, double totalPieces, double labelled)
{
    TProductLabelCount result;
    const double remaining = totalPieces - labelled;
    const QString perPackage = piecesPerPackageText.trimmed();
    if (mode == QLatin1String("F")) {
        if (!onlyRemaining) {
            result.count = RoundHalfAway(packages);
        } else {
            // Without a package size there is nothing to divide by, so the remaining pieces
            // themselves are the count. A part package is rounded: 50 pieces by 20 is 2.5 and
            // gives 3 labels.
            result.count = RoundHalfAway(piecesPerPackage == 0 ? remaining : remaining / piecesPerPackage);
        }
        result.text = u"1 x "_s + perPackage;
    } else if (mode == QLatin1String("S")) {
        result.count = RoundHalfAway(onlyRemaining ? remaining : totalPieces);
        result.text = u"1"_s;
    } else {
        result.count = 1;
        result.text = packagesText.trimmed() + u" x "_s + perPackage;
    }
    return result;
}

// ---- the label job's frame ----

TLabelJob::TLabelJob(TAlgChldVen *owner, QWidget *maker, int top, const QString &caption,
                     const QStringList &answers, quint16 kind)
    : TAlgDruk(owner, maker, top, caption, answers, kind)
{
}

TLabelJob::~TLabelJob()
{
    if (Preview()) {
        Preview()->ClosePreview();
    }
}

// Every failure closes the window and returns false, after which the caller must not assume that
// the window still exists.
bool TLabelJob::Start()
{
    if (!CreatedCorrectly()) {
        Close();
        return false;
    }
    // The name has to be set before the menu is built, because the menu entries and the suggested
    // PDF name contain it.
    SetDocumentName(Title());
    SetMenu(BuildOutputMenu(DocumentName(), m_progressTexts));
    std::vector<TTableSpec> toOpen;
    for (int id : TableIds()) {
        toOpen.emplace_back(id);
    }
    if (!OpenTables(toOpen)) {
        Close();
        return false;
    }
    // BeginRun uses the printer without a test, so it must exist before the menu can start a run.
    m_labelPrinter = std::make_unique<TEtikDrkr>(Venster.data());
    ShowMenu(1);
    HookEvents();
    return true;
}

TSmnPan *TLabelJob::BuildOutputMenu(const QString &name, QStringList &progressTexts)
{
    // Entries and progress texts run in parallel: output kind n has its progress text at position
    // n - 1.
    const QStringList entries = { u"Overzicht op Scherm"_s, u"Afdrukken "_s + name, u"PDF "_s + name };
    progressTexts = { u"Samenstellen "_s, u"Afdrukken "_s, u"Samenstellen PDF-document "_s };
    // The width of the left and right window borders together, or 0 without a window.
    const int frame = Venster ? Venster->frameGeometry().width() - Venster->width() : 0;
    return new TSmnPan(Venster.data(), WorkPanel(), frame, frame, entries);
}

// Prepares one run up to an open document. False means that no document was begun and an abort was
// requested; the caller then goes straight to EndRun.
bool TLabelJob::BeginRun(int outputKind, const QString &labelCode)
{
    BeginPrinting(outputKind);
    ShowText(ProgressTexts().value(outputKind - 1) + u" "_s + DocumentName());
    TEtikDrkr &printer = *m_labelPrinter;
    QString file;
    if (outputKind == kPdf) {
        // A file name set beforehand wins; otherwise the user is asked, and without a screen the
        // private temporary folder is used.
        file = m_pdfFile;
        if (file.isEmpty() && HasScreen() && Venster) {
            file = QFileDialog::getSaveFileName(Venster.data(), u"PDF-document opslaan"_s,
                                                QDir::home().filePath(DocumentName() + u".pdf"_s),
                                                u"PDF-documenten (*.pdf)"_s);
            if (file.isEmpty()) {
                // Cancelling the dialog counts as an abort, so EndRun brings the menu back instead
                // of closing the window.
                SetAbortRequested(true);
                return false;
            }
        } else if (file.isEmpty()) {
            // Our own temporary folder, never the shared one (a link planted
            // under the name, a document readable by all).
            QString error;
            const QString folder = plonix::os::PrivateTempDirectory(&error);
            if (folder.isEmpty()) {
                ShowMessageWindow(error, 10);
                SetAbortRequested(true);
                return false;
            }
            file = QDir(folder).filePath(QString(DocumentName()).replace(QLatin1Char(' '), QLatin1Char('_')) +
                                         u".pdf"_s);
            // Removes what an earlier run left under the same name.
            QFile::remove(file);
        }
    }
    // For the screen and the printer the file name is still empty at this point.
    printer.Output().SetPdfFile(file, DocumentName());
    // A PDF is a printer document written into the file.
    const int kind = outputKind == kPdf ? 2 : outputKind;
    m_formCode = labelCode;
    m_layoutCode = u"ALG"_s;
    // A run starts with layout "ALG"; the order job relies on this when it decides whether to load
    // another layout.
    if (!printer.OpenLayoutWhenFree(labelCode, u"ALG"_s, AbortFlag(), &Tables(), kind)) {
        SetAbortRequested(true);
        return false;
    }
    printer.BeginDocument();
    return true;
}

// Must follow every BeginRun, successful or not: it restores the cursor and the job state and
// decides between menu, preview and closing.
void TLabelJob::EndRun()
{
    // Qt stacks override cursors, so they are taken off until none is left.
    while (QApplication::overrideCursor() != nullptr) {
        QApplication::restoreOverrideCursor();
    }
    // While the state is Printing, DoeAfdruk returns at once; leaving it so would block the next
    // run.
    if (State() == Printing) {
        SetJobState(PrintFinished);
    }
    if (AbortRequested()) {
        // The request is cleared before the menu appears, otherwise the next run would begin as
        // already aborted.
        SetAbortRequested(false);
        ShowMenu(m_outputKind);
        return;
    }
    if (m_outputKind == kScreen) {
        bool failed = false;
        ShowPreview(-1, -1, failed);
        // The window stays open for the preview; only when showing it failed does the menu come
        // back.
        if (failed) {
            ShowMenu(kScreen);
        }
        return;
    }
    Close();
}

// ---- plant passport ----

TEEGPlPaspEtikDruk::TEEGPlPaspEtikDruk(TAlgChldVen *owner, QWidget *maker, int top, const QString &caption,
                                       const QStringList &answers, quint16 kind)
    : TLabelJob(owner, maker, top, caption, answers, kind)
{
}

std::vector<int> TEEGPlPaspEtikDruk::TableIds() const { return { TableIdBEDRF }; }

void TEEGPlPaspEtikDruk::DoeAfdruk(int outputKind)
{
    if (State() == Printing) {
        return;
    }
    try {
        if (BeginRun(outputKind, u"EEGPLPASP"_s)) {
            TEtikDrkr &printer = *LabelPrinter();
            // The screen needs one specimen; for the other outputs answer 48 holds the number of
            // labels.
            const int count = outputKind == kScreen ? 1 : RoundHalfAway(TextToFloat(Answers().value(48)));
            // With a count below 1 nothing is printed, but the document that BeginRun opened is
            // still ended.
            if (count >= 1) {
                // The values must be in place before PrintLabels, as they are what the label
                // shows.
                printer.ProgramValues().Put(1, Answers().value(45));
                printer.ProgramValues().Put(2, Answers().value(46));
                printer.ProgramValues().Put(3, Answers().value(47));
                printer.ProgramValues().Put(
                    4, GetPlantPassportRegistration(Tables().GetTable(TableIdBEDRF), CurrentCompanyNumber));
                printer.PrintLabels(count);
                printer.FinishDocument(0, false, AbortRequested());
            }
            printer.EndDocument();
        }
    } catch (const std::exception &error) {
        if (TheMessageLogger) {
            TheMessageLogger->AddMessage(u"EEG plantenpaspoort: "_s + QString::fromLocal8Bit(error.what()));
        }
        // Caught here so that EndRun still runs and returns to the menu.
        SetAbortRequested(true);
    }
    EndRun();
}

// ---- order product labels ----

TOrdProdEtikDruk::TOrdProdEtikDruk(TAlgChldVen *owner, QWidget *maker, int top, const QString &caption,
                                   const QStringList &answers, quint16 kind, TDone done, QWidget *orderLinesWindow)
    : TLabelJob(owner, maker, top, caption, answers, kind), m_done(std::move(done)),
      m_orderLinesWindow(orderLinesWindow)
{
}

TOrdProdEtikDruk::~TOrdProdEtikDruk()
{
    // The notice goes out when the job is destroyed, so it also reaches the caller after a failed
    // start or an abort.
    if (m_done) {
        m_done(m_orderLinesWindow);
    }
}

void TOrdProdEtikDruk::ClearOrderReference()
{
    // For a lines window that goes away before the job: the destructor then calls nothing and no
    // pointer to that window is left.
    m_done = {};
    m_orderLinesWindow = nullptr;
}

std::vector<int> TOrdProdEtikDruk::TableIds() const
{
    return { TableIdBEDRF, TableIdORDER, TableIdORDREG, TableIdORDSORT, TableIdPROD, TableIdRELATIE };
}

// Picture 1 is the country picture; pictures 2 to 5 are the four digits of the delivery week.
void TOrdProdEtikDruk::LoadPictures(const QString &layoutCode, const QString &deliveryYmd)
{
    TPictList &pictures = LabelPrinter()->Pictures();
    auto load = [&](int number, const QString &name) {
        const QString path = plonix::os::ResolvePath(DataDirectory, name);
        QImage image;
        // A picture that is missing or cannot be read is passed over and does not stop the run.
        if (!path.isEmpty() && QFileInfo::exists(path) && image.load(path)) {
            pictures.Put(number, QVariant(image));
        }
    };
    load(1, CountryPicture(layoutCode));
    int isoYear = 0;
    const QDate date = QDate::fromString(deliveryYmd.trimmed(), u"yyyyMMdd"_s);
    // Without a valid delivery date there are no week digits; the country picture has been loaded
    // by then.
    if (!date.isValid()) {
        return;
    }
    // The ISO year can differ from the calendar year: 30 December 2024 falls in week 1 of 2025,
    // which gives "2025-01", digits "2501" and thus the pictures 2, 5, 0 and 1.
    const int week = date.weekNumber(&isoYear);
    // "yyyy-ww": the digits of the year's last two and of the week.
    const QString yearWeek = QString::number(isoYear).rightJustified(4, QLatin1Char('0')) + u"-"_s +
                             QString::number(week).rightJustified(2, QLatin1Char('0'));
    const QString digits = yearWeek.mid(2, 2) + yearWeek.mid(5, 2);
    for (int i = 0; i < 4; ++i) {
        load(2 + i, u"PICTURES/"_s + digits.at(i) + u".bmp"_s);
    }
}

void TOrdProdEtikDruk::DoeAfdruk(int outputKind)
{
    // Events are processed during the loop below, so a second start can arrive while a run is
    // still going.
    if (State() == Printing) {
        return;
    }
    // The counts per line describe one run only.
    m_counts.clear();
    try {
        if (BeginRun(outputKind, u"PRODETIKET"_s)) {
            TEtikDrkr &printer = *LabelPrinter();
            TDbfTb *orders = Tables().GetTable(TableIdORDER);
            TDbfTb *lines = Tables().GetTable(TableIdORDREG);
            TDbfTb *sorts = Tables().GetTable(TableIdORDSORT);
            TDbfTb *products = Tables().GetTable(TableIdPROD);
            const QString company = CurrentCompanyNumber;
            // Right-aligned to the field width, because the number also goes into the order key
            // that is compared with the lines.
            const QString number = Answers().value(49).trimmed().rightJustified(orders->FieldSize(2), QLatin1Char(' '));
            const QString mode = Answers().value(50).trimmed().toUpper();
            // Only "N" limits the run to pieces not yet labelled; any other answer, a blank one
            // included, takes the whole quantity.
            const bool onlyRemaining = Answers().value(86).trimmed().toUpper() == QLatin1String("N");
            PositionExactly(Tables().GetTable(TableIdBEDRF), { company });
            const bool orderFound = PositionExactly(orders, { company, number });
            const QString deliveryYmd = orderFound ? orders->GetFieldText(22) : QString();
            if (orderFound) {
                PositionExactly(Tables().GetTable(TableIdRELATIE), { orders->GetFieldPadded(4) });
            }
            const QString orderKey = OrderKey(company, number);
            // The layout BeginRun has opened.
            QString layoutInUse = u"ALG"_s;
            lines->SetIndexNr(1);
            lines->GoToFirstWithLeadingKey(orderKey);
            // Stops at the first line of another order. When the order was not found no line is
            // handled, but the document is still ended properly.
            while (orderFound && !lines->Eof() && lines->GetFieldPadded(kLineOrderKey) == orderKey &&
                   !AbortRequested()) {
                const QString lineNumber = lines->GetFieldPadded(kLineNumber);
                // The line's characteristic "S01" (blank when it has none).
                QString s01;
                if (sorts != nullptr) {
                    sorts->SetIndexNr(1);
                    sorts->GoToFirstWithLeadingKey(orderKey + lineNumber);
                    // Goes through all characteristics of this line; if "S01" occurs more than
                    // once, the last one counts.
                    for (; !sorts->Eof() && sorts->GetFieldPadded(1) == orderKey &&
                           sorts->GetFieldPadded(3) == lineNumber;
                         sorts->Next()) {
                        if (sorts->GetFieldText(4).trimmed().toUpper() == QLatin1String("S01")) {
                            s01 = sorts->GetFieldText(5);
                        }
                    }
                }
                // Set for each line, even when blank, so that a value of the previous line is not
                // printed again.
                printer.ProgramValues().Put(3, s01);
                const QString layout = lines->GetFieldText(kLineLayout).trimmed().toUpper();
                const double total = lines->GetFieldNumber(kLineTotalPieces);
                const double labelled = lines->GetFieldNumber(kLineLabelled);
                // With only the remainder wanted, a line of 100 pieces with 100 labelled is passed
                // over. The step to the next line must come before the continue, or the loop would
                // stay on this line.
                if (layout.isEmpty() || (onlyRemaining && total - labelled <= 0)) {
                    lines->Next();
                    continue;
                }
                // Loads a layout only on a change: lines with "ALG", "ALG" and "1NL" cause one
                // reload.
                if (layout != layoutInUse) {
                    if (!printer.ReloadLayout(u"PRODETIKET"_s, layout, &Tables())) {
                        // Ends the run at this line; lines handled before it keep their updated
                        // labelled quantity.
                        SetAbortRequested(true);
                        break;
                    }
                    layoutInUse = layout;
                }
                if (IsCountryLayout(layout)) {
                    LoadPictures(layout, deliveryYmd);
                }
                const TProductLabelCount count = ProductLabelCount(
                    mode, onlyRemaining, lines->GetFieldNumber(kLinePiecesPerPackage),
                    lines->GetFieldText(kLinePiecesPerPackage), lines->GetFieldNumber(kLinePackages),
                    lines->GetFieldText(kLinePackages), total, labelled);
                const bool general = layout == QLatin1String("ALG");
                // Only the general layout gets the quantity text; for the others it is emptied,
                // which also removes the previous line's text.
                printer.ProgramValues().Put(1, general ? count.text : QString());
                // On the screen each line shows one label, whatever its count.
                const int labels = outputKind == kScreen ? 1 : count.count;
                QString barcode;
                // The product is looked up before the layout is tested, so its record is also in
                // position for layouts without this barcode.
                if (PositionExactly(products, { lines->GetFieldPadded(kLineProduct) }) && general) {
                    QString ean = products->GetFieldText(96).trimmed();
                    // The thirteenth digit of an EAN-13 is the check digit, which is left off:
                    // "1234567890128" becomes "123456789012". Codes of another length are passed
                    // on unchanged.
                    if (ean.size() == 13) {
                        ean = ean.left(12);
                    }
                    if (!ean.isEmpty()) {
                        barcode = Ean13BarcodeText(ean);
                    }
                }
                printer.ProgramValues().Put(2, barcode);
                if (labels > 0) {
                    printer.PrintLabels(labels);
                    printer.FinishDocument(0, false, AbortRequested());
                    // Kept under the trimmed line number, and only for lines that had labels to
                    // print.
                    m_counts[lineNumber.trimmed()] = labels;
                }
                // A preview leaves the order line unchanged, and so does a line during which an
                // abort came in.
                if (outputKind != kScreen && !AbortRequested()) {
                    // The whole quantity counts as labelled.
                    lines->EditWithRetry(3000);
                    // Once this equals the total nothing remains, so a later run for the remainder
                    // skips the line.
                    lines->SetFieldText(kLineLabelled, FormatFixed(total, lines->FieldSize(kLineLabelled), 0));
                    lines->Post();
                }
                TurnMill(1);
                // Lets a click on abort through; the loop condition sees it before the next line.
                QCoreApplication::processEvents();
                lines->Next();
            }
            printer.EndDocument();
        }
    } catch (const std::exception &error) {
        if (TheMessageLogger) {
            TheMessageLogger->AddMessage(u"Order-productetiketten: "_s + QString::fromLocal8Bit(error.what()));
        }
        SetAbortRequested(true);
    }
    EndRun();
}

// Starts the job, or returns null when the preference is not "J". In that case the done callback
// is called here, since there will be no job to do it.
TAlgChldVen *StartOrderProductLabels(QWidget *orderLinesWindow, const QString &orderNumber, const QString &caption,
                                     TOrdProdEtikDruk::TDone done)
{
    QString mode;
    QString wanted;
    QString onlyRemaining;
    GetStickerPreferenceTexts(nullptr, mode, wanted, onlyRemaining);
    if (wanted.trimmed().toUpper() != QLatin1String("J")) {
        if (done) {
            done(orderLinesWindow);
        }
        return nullptr;
    }
    QStringList answers;
    // Positions 0 to 130 are filled, so that the answers can be set and read by their fixed
    // numbers.
    for (int i = 0; i <= 130; ++i) {
        answers << QString();
    }
    answers[49] = orderNumber;
    answers[50] = mode.trimmed();
    answers[86] = onlyRemaining.trimmed();
    // The new window hangs under the main window when the lines window has one, and otherwise
    // under the lines window itself.
    QWidget *main = orderLinesWindow;
    if (auto *child = qobject_cast<TAlgChldVen *>(orderLinesWindow); child != nullptr && child->OwnerWindow() != nullptr) {
        main = child->OwnerWindow();
    }
    auto *window = new TAlgChldVen(main);
    // Start can close the window when it fails; the guard then yields null if the window has been
    // deleted, instead of a dangling pointer.
    QPointer<TAlgChldVen> guard(window);
    auto *job = new TOrdProdEtikDruk(window, orderLinesWindow, -1, caption, answers, 1, std::move(done),
                                     orderLinesWindow);
    // Attached before Start, because the job may close its window from there and
    // forgetOrderLinesWindow finds the job through Werker.
    window->Werker = job;
    job->Start();
    return guard.data();
}

// Fills in the order services' callbacks, so the order lines window can start and detach a label
// job without using these classes.
void InstallOrderLinesProductLabels()
{
    TOrderNeighbourServices &services = OrderNeighbourServices();
    services.startOrderProductLabels = [](QWidget *linesWindow, const QString &orderNumber, const QString &caption,
                                          std::function<void()> done) -> QObject * {
        TOrdProdEtikDruk::TDone notify;
        if (done) {
            // Adapts a callback without argument to the one the job expects. An empty one stays
            // empty, so that the job's own test still skips it.
            notify = [done](QWidget *) { done(); };
        }
        return StartOrderProductLabels(linesWindow, orderNumber, caption, std::move(notify));
    };
    services.forgetOrderLinesWindow = [](QObject *jobWindow) {
        // Both casts give null for an object of another kind, and for null itself, so such calls
        // have no effect.
        if (auto *window = qobject_cast<TAlgChldVen *>(jobWindow)) {
            if (auto *job = dynamic_cast<TOrdProdEtikDruk *>(window->Werker)) {
                job->ClearOrderReference();
            }
        }
    };
}
