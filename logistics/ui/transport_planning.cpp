/*
 * Plans the work of each selected transporter over a period and delivers it on the form printer,
 * as a fax or as a mailed workbook. DoeAfdruk reads the answers into the members for trip, period
 * and date and time fields, checks the mail or fax preconditions, and then calls PlanTransporter
 * for one selected transporter after another. PlanTransporter walks the orders of that transporter
 * in date and time order, adds up carts per code and trip, and prints a line or adds a workbook
 * row. Fax and mail make one document per transporter, while the other output kinds share one
 * document for the whole run. Failures set the abort flag, which the loops test, so those members
 * must be filled before the first transporter is planned.
 */
#include "logistics/ui/transport_planning.h"

#include "core/app_functions.h"
#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/table_registry.h"
#include "core/tables/temp_tables.h"
#include "masters/system_settings.h"
#include "orders/order.h"
#include "core/fax/fax_sender.h"
#include "core/mail/simple_mapi.h"
#include "platform/os/system_info.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Output kinds count from 1, so DoeAfdruk subtracts 1 to look up the progress text. A kind that is
// neither fax nor mail goes into the single shared document, and the screen kind also opens the
// preview at the end.
constexpr int kTransportPlanningScreen = 1;
constexpr int kFax = 3;
constexpr int kMail = 4;

// ORDER fields.
constexpr int kTransportPlanningCompany = 1;
constexpr int kTransportPlanningNumber = 2;
constexpr int kBuyer = 4;
constexpr int kTransporter = 5;
constexpr int kLocation = 11;
constexpr int kMode = 14;
// Fills the workbook's "Datum" column whichever of the fields 21 and 22 drives the selection.
constexpr int kShownDate = 18;
// The same field that m_timeField takes when answer 66 is "V". DV orders show it in the workbook
// even when the selection runs on field 25.
constexpr int kVTime = 24;
constexpr int kCartType = 35;

// ORDREG fields.
constexpr int kLineOrder = 1;
constexpr int kLineCode = 14;
constexpr int kLineKind = 26;
constexpr int kLineCarts = 39;
constexpr int kLineTrip = 65;

// Expects a trimmed code. An unlisted or blank code gives an empty text, so the printed line then
// has a count without a cart type.
QString CartTypeText(const QString &code)
{
    static const std::pair<const char *, const char *> kTexts[] = { { "001", "STW" }, { "002", "DC " },
                                                                     { "003", "EUc" }, { "004", "Pal" },
                                                                     { "005", "EUp" }, { "006", "DCV" },
                                                                     { "999", "???" } };
    for (const auto &[type, text] : kTexts) {
        if (code == QLatin1String(type)) {
            return QString::fromUtf8(text);
        }
    }
    return QString();
}

// The workbook column of a cart type's count: 6 STW, 7 DC, 8 other.
int CartColumn(const QString &code)
{
    // The result doubles as a position: column minus 6 is the index in m_totals, so the order 6,
    // 7, 8 must match the counts in WorkbookRow. Code "006" shares the DC column here although
    // CartTypeText gives it a text of its own.
    if (code == QLatin1String("001")) {
        return 6;
    }
    if (code == QLatin1String("002") || code == QLatin1String("006")) {
        return 7;
    }
    return 8;
}

QString Count(double value) { return FormatFixedBlankZero(value, 6, 0); }

// Exactly the record of the key on index 1; numbers right-aligned.
bool TransportPlanningPositionExactly(TDbfTb *table, const QStringList &keys)
{
    if (table == nullptr) {
        return false;
    }
    // The lookup moves the table and leaves it on index 1, found or not. A caller that walks the
    // same table on another index would lose its place, and after false the current record means
    // nothing.
    table->SetIndexNr(1);
    // Slot 0 of TKeyFields holds the number of key parts and the field numbers follow from slot 1,
    // hence the i + 1 below. When the key map is too short, key part i falls back to field i + 1.
    TKeyFields fields { std::uint16_t(keys.size()) };
    for (int i = 0; i < keys.size(); ++i) {
        fields.push_back(std::uint16_t(table->KeyMap().size() > std::size_t(i + 1) ? table->KeyMap()[std::size_t(i + 1)]
                                                                                    : i + 1));
    }
    // Tries right-aligned text first and left-aligned text second. With key "12" and a field of 6
    // characters it looks for "    12" and then for "12    ". The parts of a composite key are
    // aligned alike within one pass.
    for (bool right : { true, false }) {
        std::vector<QString> values;
        for (int i = 0; i < keys.size(); ++i) {
            const int width = table->FieldSize(fields[std::size_t(i + 1)]);
            const QString text = keys[i].trimmed().left(width);
            values.push_back(right ? text.rightJustified(width) : text.leftJustified(width));
        }
        // A hit counts only when the padded fields equal the values sought, so a search that stops
        // on a neighbouring record is not taken for a match.
        if (table->FindKeyFields(values, fields) && !table->Eof()) {
            bool same = true;
            for (int i = 0; i < keys.size(); ++i) {
                same = same && table->GetFieldPadded(fields[std::size_t(i + 1)]) == values[std::size_t(i)];
            }
            if (same) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

TTransPlanning::TTransPlanning(TAlgChldVen *owner, QWidget *maker, int top, const QString &title,
                               const QStringList &answers, quint16 kind, std::unique_ptr<TDbfTb> selection,
                               TDoneCallback done, const QString &printerCode)
    : TDrukAlgemeenMetSelectie(owner, maker, top, title, answers, kind, std::move(selection), std::move(done),
                               printerCode)
{
    UseMailFaxMenu();
}

void TTransPlanning::DeclareTables()
{
    SetTables({ { TableIdBEDRF, 0 }, { TableIdRELATIE, 0 }, { TableIdORDER, 0 }, { TableIdORDREG, 0 },
                { TableIdREGCD, 0 }, { TableIdAFLOC, 0 } });
}

QString TTransPlanning::GetLayoutCode() const
{
    // Every kind but fax gets the same code. A mail run opens no layout at all, so the code has no
    // effect there.
    return OutputKind() == kFax ? u"FAX"_s : u"ALG"_s;
}

QString TTransPlanning::WorkbookPath()
{
    // The user's own temporary folder: the workbook waits there to be mailed
    // again, out of reach of the other accounts of the computer.
    const QString folder = plonix::os::PrivateTempDirectory();
    // An empty folder gives an empty path, because QDir with an empty name stands for the current
    // directory and the workbook would end up there.
    return folder.isEmpty() ? QString() : QDir(folder).filePath(WorkbookFileName(u"TransPl.xls"_s));
}

void TTransPlanning::DoeAfdruk(int outputKind)
{
    // PlanTransporter processes events while it works, so a second request can arrive during a
    // run; it is dropped here.
    if (State() == Printing) {
        return;
    }
    StartPrint(outputKind);
    // Collects the transporters whose fax or mail was completed in this run, so it starts empty
    // each time.
    m_sent.clear();
    const bool fax = outputKind == kFax;
    const bool mail = outputKind == kMail;
    const bool oneDocument = !fax && !mail;
    bool begun = false;
    ShowText(ProgressTexts().value(outputKind - 1) + u" "_s + DocumentName());
    try {
        TDbfTb *company = Tables().GetTable(TableIdBEDRF);
        const QString companyNumber = CurrentCompanyNumber;
        // Also leaves the company record current for WorkbookHeader, which reads its fields
        // without searching again.
        TransportPlanningPositionExactly(company, { companyNumber });
        // An empty trip means no filter: PlanTransporter then counts the lines of all trips.
        m_trip = Answers().value(102).trimmed();
        const bool vDates = Answers().value(66).trimmed().toUpper() == QLatin1String("V");
        // Date field, time field and order index belong together: 21 and 24 go with index 16, 22
        // and 25 with index 15. PlanTransporter picks the index from m_dateField, so a change to
        // one must be made to all three.
        m_dateField = vDates ? 21 : 22;
        m_timeField = vDates ? 24 : 25;
        m_companyAddress = company != nullptr ? company->GetFieldText(8).trimmed() : QString();
        if (mail && m_companyAddress.isEmpty()) {
            const QString text = u"E-mail adres bij bedrijf "_s + companyNumber +
                                 u" onbekend. Vul eerst een e-mail adres in bij dit bedrijf."_s;
            if (TheMessageLogger) {
                TheMessageLogger->AddMessage(text);
            }
            ShowMessageWindow(text, 5);
            // Aborting is a flag and not a return: the steps below test it and are passed over,
            // while FinishPrint at the end is still reached.
            SetAbortRequested(true);
        }
        if (fax && !TWinFaxSender().IsAvailable()) {
            ShowMessageWindow(FaxNotSetUpText(), 10);
            SetAbortRequested(true);
        }
        auto *selection = dynamic_cast<TRcSlTb *>(m_selection.get());
        if (selection == nullptr) {
            SetAbortRequested(true);
        }
        // Fax opens its layout per transporter in PlanTransporter and mail needs none, so only the
        // shared document is opened here.
        if (!AbortRequested() && oneDocument) {
            if (!PrepareOutputFile(outputKind) ||
                !FormPrinter()->OpenLayoutWhenFree(FormCode(), LayoutCode(), AbortFlag(), &Tables(), outputKind)) {
                SetAbortRequested(true);
            } else {
                FormPrinter()->BeginDocument();
                FormPrinter()->ResetTotals();
                // Remembers that a document is open, so that it is also ended when the run is
                // aborted during the loop; the preview is then left out.
                begun = true;
            }
        }
        if (!AbortRequested()) {
            // Period bounds are kept as year-first text, so that the plain text comparisons in
            // PlanTransporter follow the order of the dates.
            m_first = DateTextToYmd(Answers().value(12));
            m_last = DateTextToYmd(Answers().value(13));
            m_startTime = Answers().value(7);
            // A blank end time must not cut off the last day: "24:00" sorts after "23:59", so no
            // time of that day is later. A blank start time needs no substitute, since no text
            // sorts before an empty one.
            m_endTime = IsBlank(Answers().value(58)) ? u"24:00"_s : Answers().value(58);
            selection->SetIndexNr(1);
            std::vector<QString> key(std::size_t(std::max(1, KeyPartCount(selection->OwnKey()))));
            bool more = selection->FirstSelection(key);
            while (more && !AbortRequested()) {
                PlanTransporter(selection->GetFieldPadded(1), outputKind);
                selection->Next();
                // The selection ends at the end of the table or at the first record with a blank
                // transporter.
                more = !selection->Eof() && !IsBlank(selection->GetFieldText(1));
            }
        }
        if (begun) {
            FormPrinter()->EndDocument();
            if (outputKind == kTransportPlanningScreen && !AbortRequested()) {
                bool failed = false;
                ShowPreview(-1, -1, failed);
            }
        }
    } catch (const std::exception &error) {
        if (TheMessageLogger) {
            TheMessageLogger->AddMessage(u"Transplanning: "_s + QString::fromLocal8Bit(error.what()));
        }
        SetAbortRequested(true);
    }
    // Reached after a normal end, an abort and a caught exception alike, so the fax object is
    // released and the run closed in each case.
    m_fax.reset();
    FinishPrint();
}

void TTransPlanning::PlanTransporter(const QString &transporter, int outputKind)
{
    const bool fax = outputKind == kFax;
    const bool mail = outputKind == kMail;
    TLayoDrkr &printer = *FormPrinter();
    TDbfTb *relations = Tables().GetTable(TableIdRELATIE);
    TDbfTb *orders = Tables().GetTable(TableIdORDER);
    TDbfTb *lines = Tables().GetTable(TableIdORDREG);
    const bool known = TransportPlanningPositionExactly(relations, { transporter });
    // The relation's details are copied now because the buyer lookups further down move the same
    // table to other records.
    const QString name = known ? relations->GetFieldText(3) : QString();
    const QString searchCode = known ? relations->GetFieldText(2).trimmed() : QString();
    const QString address = known ? relations->GetFieldText(12).trimmed() : QString();
    const QString faxNumber = known ? relations->GetFieldText(10).trimmed() : QString();
    if (!mail) {
        printer.ProgramValues().Put(4, known ? TrimRightSpaces(name) : u"<<Onbekende Relatie>>"_s);
    }
    if (fax) {
        if (faxNumber.isEmpty()) {
            ShowGlyphMessage(3, u"Geen Faxnr. opgegeven bij relatie: "_s + name.leftJustified(relations->FieldSize(3)) +
                                    u". Faxen afgebroken"_s,
                             {}, 20);
            // Ends the whole run, not just this transporter, because DoeAfdruk tests the flag
            // before it takes the next one. An unknown relation has no fax number and ends up here
            // too.
            SetAbortRequested(true);
            return;
        }
        if (!StartFax(faxNumber, TrimRightSpaces(name), QString(), u"Transportplanning"_s) ||
            !PrepareOutputFile(outputKind) ||
            !printer.OpenLayoutWhenFree(FormCode(), LayoutCode(), AbortFlag(), &Tables(), outputKind)) {
            SetAbortRequested(true);
            return;
        }
        printer.BeginDocument();
        printer.ResetTotals();
    }
    if (mail) {
        if (address.isEmpty()) {
            ShowGlyphMessage(3, u"Geen E-mail adres opgegeven bij relatie: "_s + name + u". Mailen afgebroken"_s, {},
                             20);
            SetAbortRequested(true);
            return;
        }
        // Each transporter gets a fresh workbook. Titles stand in row 11, so the rows start at 12,
        // and the totals restart at zero.
        m_book = TWorkbookContent();
        m_row = 12;
        m_totals[0] = m_totals[1] = m_totals[2] = 0;
        WorkbookHeader();
    } else {
        printer.ProgramValues().Put(9, QString());
        printer.ProgramValues().Put(10, QString());
        printer.ProgramValues().Put(11, Answers().value(103));
        printer.ProgramValues().Put(12, Answers().value(104));
        printer.ProgramValues().Put(13, Answers().value(66));
        printer.ProgramValues().Put(8, NowTimeText(2));
        printer.ProgramValues().Put(5, transporter);
        // The period is shown with the dates as typed, not in their year-first form. A blank end
        // time appears as "24:00".
        printer.ProgramValues().Put(1, Answers().value(12) + u" "_s + m_startTime);
        printer.ProgramValues().Put(2, Answers().value(13) + u" "_s + m_endTime);
    }

    // The transporter's orders by date and time (the index has no company:
    // another company's orders between them are passed over).
    const QString company = CurrentCompanyNumber.leftJustified(orders->FieldSize(kTransportPlanningCompany), QLatin1Char(' '), true);
    // Padded to the field size because inPeriod compares it with the padded field; a trimmed
    // number would match nothing as soon as it is shorter than the field.
    const QString carrier = transporter.trimmed().rightJustified(orders->FieldSize(kTransporter));
    orders->SetIndexNr(m_dateField == 21 ? 16 : 15);
    {
        // The time part stays blank on purpose: searching from the start time would pass over
        // first-day orders without a time, which must be kept. The search result is not tested,
        // since inPeriod judges the record reached.
        const QString key[3] = { carrier, m_first, QString() };
        orders->FindKeyFields(key, TKeyFields { 3, kTransporter, std::uint16_t(m_dateField),
                                                std::uint16_t(m_timeField) });
    }
    // The index sorts by transporter and date, so the first order that fails this test ends the
    // walk.
    auto inPeriod = [&] {
        return !orders->Eof() && orders->GetFieldPadded(kTransporter) == carrier &&
               orders->GetFieldText(m_dateField) >= m_first && orders->GetFieldText(m_dateField) <= m_last;
    };
    QString groupDate = orders->Eof() ? QString() : orders->GetFieldText(m_dateField);
    QString previousTime = orders->Eof() ? QString() : orders->GetFieldPadded(m_timeField);
    bool linePrinted = false;
    // Section 7 is used when the time changes within a day, section 2 otherwise. Three non-DV
    // orders of one day with one line each, at 08:00, 08:00 and 10:00, print sections 2, 2 and 7.
    auto printLine = [&](const QString &time) {
        if (time != previousTime && linePrinted) {
            printer.PrintDetail(7);
            previousTime = time;
        } else {
            // The first line of a day starts its time: a later line of the
            // same time stays in section 2.
            printer.PrintDetail(2);
            linePrinted = true;
            previousTime = time;
        }
    };
    while (inPeriod() && !AbortRequested()) {
        const QString date = orders->GetFieldText(m_dateField);
        const QString time = orders->GetFieldPadded(m_timeField);
        // The times limit only the outer days of the period. With a start of 08:00, a first-day
        // order at 07:30 is passed over, one without a time is kept, and one at 07:30 on the next
        // day is kept as well. A blank time also passes the end test, as it sorts before any
        // digit.
        const bool skipped = orders->GetFieldPadded(kTransportPlanningCompany) != company ||
                             (!IsBlank(time) && date == m_first && time < m_startTime) ||
                             (date == m_last && time > m_endTime);
        if (!skipped) {
            const QString orderKey = OrderKey(company, orders->GetFieldPadded(kTransportPlanningNumber));
            // The comparison is on the padded field, so the trailing blank in "DV " is needed.
            const bool dv = orders->GetFieldPadded(kMode) == QLatin1String("DV ");
            const QString cartType = orders->GetFieldText(kCartType).trimmed();
            const bool buyerKnown = TransportPlanningPositionExactly(relations, { orders->GetFieldPadded(kBuyer) });
            const QString buyerName = buyerKnown ? TrimRightSpaces(relations->GetFieldText(3)) : QString();
            TDbfTb *locations = Tables().GetTable(TableIdAFLOC);
            const QString location =
                TransportPlanningPositionExactly(locations, { orders->GetFieldPadded(kBuyer), orders->GetFieldPadded(kLocation) })
                    ? TrimRightSpaces(locations->GetFieldText(4))
                    : QString();
            // The totals below rely on this index keeping lines of one order with the same code
            // and trip next to each other.
            lines->SetIndexNr(8);
            lines->GoToFirstWithLeadingKey(orderKey);
            while (!lines->Eof() && lines->GetFieldPadded(kLineOrder) == orderKey && !AbortRequested()) {
                const QString code = lines->GetFieldPadded(kLineCode);
                const QString trip = lines->GetFieldPadded(kLineTrip);
                // The result is not used here. The call makes the code's record current in the
                // table set that was also handed to the layout.
                TransportPlanningPositionExactly(Tables().GetTable(TableIdREGCD), { code });
                double carts = 0;
                double stw = 0;
                double dc = 0;
                bool counted = false;
                // This loop alone moves the lines forward. Its first pass always matches the line
                // it started from, so the outer loop advances even when the group is then dropped.
                for (; !lines->Eof() && lines->GetFieldPadded(kLineOrder) == orderKey &&
                       lines->GetFieldPadded(kLineCode) == code && lines->GetFieldPadded(kLineTrip) == trip;
                     lines->Next()) {
                    // Lines of other trips are stepped over inside the loop rather than ending it,
                    // so the whole group is still consumed.
                    if (!m_trip.isEmpty() && trip.trimmed() != m_trip) {
                        continue;
                    }
                    counted = true;
                    const QString kind = lines->GetFieldText(kLineKind).trimmed().toUpper();
                    const double count = lines->GetFieldNumber(kLineCarts);
                    // A DV order counts kinds P and L separately; another order counts only P.
                    // Lines P 3, P 2 and L 4 give 5 STW and 4 DC for a DV order, and 5 carts
                    // otherwise.
                    if (dv) {
                        if (kind == QLatin1String("P")) {
                            stw += count;
                        } else if (kind == QLatin1String("L")) {
                            dc += count;
                        }
                    } else if (kind == QLatin1String("P")) {
                        carts += count;
                    }
                }
                // Only a group without any line of the wanted trip is dropped. A group whose lines
                // have other kinds still gives a line, with a count of zero.
                if (!counted) {
                    continue;
                }
                if (mail) {
                    const int column = CartColumn(cartType);
                    // A DV order fills the STW and DC columns whatever its cart type. Another
                    // order puts its whole count in the one column of its cart type: 5 carts of
                    // type "002" give 0, 5, 0.
                    WorkbookRow(orders, trip, code, dv ? stw : (column == 6 ? carts : 0),
                                dv ? dc : (column == 7 ? carts : 0), dv ? 0 : (column == 8 ? carts : 0), buyerName,
                                location);
                } else if (dv) {
                    // A DV order takes two printed lines per group. The STW line goes through
                    // printLine to handle a change of time; the DC line follows in section 2, as
                    // its time is then the same.
                    printer.ProgramValues().Put(7, code);
                    printer.ProgramValues().Put(14, trip);
                    printer.ProgramValues().Put(3, Count(stw));
                    printer.ProgramValues().Put(6, u"STW"_s);
                    printLine(time);
                    printer.ProgramValues().Put(3, Count(dc));
                    printer.ProgramValues().Put(6, u"DC "_s);
                    printer.PrintDetail(2);
                } else {
                    printer.ProgramValues().Put(3, Count(carts));
                    printer.ProgramValues().Put(7, code);
                    printer.ProgramValues().Put(14, trip);
                    printer.ProgramValues().Put(6, CartTypeText(cartType));
                    printLine(time);
                }
            }
        }
        previousTime = time;
        orders->Next();
        TurnMill(1);
        // Lets a click on abort come through during a long run; the loops test the flag on their
        // next pass.
        QCoreApplication::processEvents();
        // The table already stands on the next order here, while groupDate still holds the date of
        // the one just handled. The day is closed when the date changes or the period ends, and
        // only if it printed a line. inPeriod comes first so that no field is read past the end.
        if (linePrinted && (!inPeriod() || orders->GetFieldText(m_dateField) != groupDate)) {
            if (!mail) {
                printer.PrintDetail(6);
                printer.ResetTotals();
            }
            linePrinted = false;
        }
        if (!orders->Eof()) {
            groupDate = orders->GetFieldText(m_dateField);
        }
    }
    if (!mail) {
        // Each transporter ends with its footer; the next starts on a new
        // page numbered 1.
        printer.FinishDocument(5, true, false);
    }
    if (fax) {
        printer.EndDocument();
        // An aborted fax is neither finished nor listed as sent.
        if (!AbortRequested()) {
            FinishFax();
            m_sent << transporter.trimmed();
        }
    }
    if (mail && !AbortRequested()) {
        // The totals of STW, DC and the others under the rows.
        m_book.AddTopBorder(6, 8, m_row);
        // m_row is now the first free row below the data. A transporter without orders still gets
        // a workbook, with totals of 0 in row 12.
        for (int i = 0; i < 3; ++i) {
            m_book.SetCell(m_row, 6 + i, QString::number(m_totals[i], 'f', 0));
        }
        if (SendWorkbook(transporter, address, searchCode)) {
            m_sent << transporter.trimmed();
        }
    }
}

void TTransPlanning::WorkbookHeader()
{
    TDbfTb *company = Tables().GetTable(TableIdBEDRF);
    auto field = [&](int n) { return company != nullptr ? company->GetFieldPadded(n) : QString(); };
    m_book.SetCell(1, 1, u"TRANSPORTPLANNING"_s);
    m_book.FontSizes[{ 1, 1 }] = 12;
    m_book.SetCell(3, 1, field(2));
    m_book.SetCell(4, 1, field(3));
    m_book.SetCell(5, 1, field(4) + u" "_s + field(5));
    m_book.SetCell(6, 1, u"Tel: "_s + field(6));
    m_book.SetCell(7, 1, u"Fax: "_s + field(7));
    m_book.SetCell(8, 1, u"Van: "_s + Answers().value(12) + u" "_s + m_startTime + u" tot en met:  "_s +
                             Answers().value(13) + u" "_s + m_endTime);
    const char *titles[] = { "Datum", "Vertr.tijd", "Order", "Rit", "RC", "STW", "DC", "Overig", "Vw", "Koper",
                             "Locatie" };
    for (int column = 1; column <= 11; ++column) {
        m_book.SetCell(11, column, QString::fromUtf8(titles[column - 1]));
    }
    m_book.AddTopBorder(1, 11, 11);
    // The top border of row 12 serves as the line beneath the titles of row 11.
    m_book.AddTopBorder(1, 11, 12);
}

void TTransPlanning::WorkbookRow(TDbfTb *orders, const QString &trip, const QString &code, double stw, double dc,
                                 double other, const QString &buyerName, const QString &location)
{
    const bool dv = orders->GetFieldPadded(kMode) == QLatin1String("DV ");
    // m_row is the next free row; taking and advancing it together keeps it right for the totals
    // afterwards.
    const int row = m_row++;
    m_book.SetCell(row, 1, orders->GetFieldText(kShownDate));
    m_book.SetCell(row, 2, orders->GetFieldText(dv ? kVTime : m_timeField));
    m_book.SetCell(row, 3, orders->GetFieldText(kTransportPlanningNumber).trimmed());
    m_book.SetCell(row, 4, trip.trimmed());
    m_book.SetCell(row, 5, code.trimmed());
    const double counts[3] = { stw, dc, other };
    for (int i = 0; i < 3; ++i) {
        // Zero is written out as "0" instead of going through Count. Index i stands for column 6 +
        // i here and in the totals row.
        m_book.SetCell(row, 6 + i, counts[i] == 0 ? u"0"_s : Count(counts[i]).trimmed());
        m_totals[i] += counts[i];
    }
    m_book.FontSizes[{ row, 3 }] = 8;
    m_book.FontSizes[{ row, 4 }] = 8;
    m_book.SetCell(row, 9, orders->GetFieldText(kMode));
    m_book.SetCell(row, 10, buyerName);
    m_book.SetCell(row, 11, location);
}

bool TTransPlanning::SendWorkbook(const QString &transporter, const QString &address, const QString &searchCode)
{
    const QString file = WorkbookPath();
    // The file name is the same for each transporter, so the previous workbook is removed first.
    // The existence test further down then tells whether a new one was written.
    QFile::remove(file);
    QString templateFile = GetSystemSetting(nullptr, 77).trimmed();
    if (!templateFile.isEmpty()) {
        // A template "X.xls" is used as "X.xlsx" beside it.
        const QString xlsx = WorkbookFileName(templateFile);
        // Only the .xlsx form of the template is filled. When just the old file exists, this is
        // logged and the workbook is built without a template, so the planning still goes out.
        if (QFileInfo::exists(xlsx)) {
            templateFile = xlsx;
        } else {
            if (QFileInfo::exists(templateFile) && TheMessageLogger) {
                TheMessageLogger->AddMessage(u"Het sjabloon "_s + templateFile +
                                             u" is geen .xlsx-werkmap; sla het eenmaal op als .xlsx. De werkmap wordt "
                                               "zonder sjabloon gemaakt."_s);
            }
            templateFile.clear();
        }
    }
    try {
        if (templateFile.isEmpty()) {
            WriteNewWorkbook(file, m_book);
        } else {
            m_book.FirstSheetWhenMissing = true;
            FillWorkbookTemplate(templateFile, file, m_book);
        }
    } catch (const std::exception &error) {
        const QString text = u"Niet mogelijk om op deze computer Excel bestanden te maken"_s;
        if (TheMessageLogger) {
            TheMessageLogger->AddMessage(text + u": "_s + QString::fromLocal8Bit(error.what()));
        }
        ShowMessageWindow(text, 5);
        // A workbook that cannot be written stops the whole run, whereas the invalid address below
        // only fails this transporter and the run goes on with the next.
        SetAbortRequested(true);
        return false;
    }
    QCoreApplication::processEvents();
    if (!QFileInfo::exists(file)) {
        return false;
    }
    // PlanTransporter has already stopped on an empty address, so this concerns one that is filled
    // in but malformed.
    if (!IsValidEmail(address)) {
        const QString text = u"Voor de relatie: "_s + searchCode +
                             u" is geen (geldig) E-mail adres aangetroffen. Het Excelbestand wordt niet verzonden."_s;
        if (TheMessageLogger) {
            TheMessageLogger->AddMessage(text);
        }
        ShowMessageWindow(text, 10);
        return false;
    }
    (void)transporter;
    if (!SendMapiMail(m_companyAddress, u"SMTP:"_s + address, QString(), u"Transportplanning"_s, QString(), { file },
                      32)) {
        // The mail layer said why; the workbook stays to be sent again.
        return false;
    }
    QFile::remove(file);
    return true;
}
