#include "core/general/date_functions.h"

#include "core/general/local_clock.h"
#include "core/general/text_functions.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

const QDate kEpoch(1899, 12, 30);
constexpr qint64 kMillisecondsPerDay = 86400000;
// Day numbers of 1 January 0001 and 31 December 9999.
constexpr double kFirstDay = -693593.0;
constexpr double kLastDay = 2958465.0;

ClockFunction &Clock()
{
    static ClockFunction clock;
    return clock;
}

qint64 g_dateShiftDays = 0;

QDateTime ClockNow()
{
    const ClockFunction &clock = Clock();
    return clock ? clock() : QDateTime::currentDateTime();
}

QString TwoDigits(int value)
{
    if (value < 0 || value > 99)
        return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
    const QChar digits[2] = {QLatin1Char(char('0' + value / 10)), QLatin1Char(char('0' + value % 10))};
    return QString(digits, 2);
}

bool IsAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The ISO week and its year of a year-week text that YearWeekText made.
struct YearWeek {
    int year = 0;
    int week = 0;
};

bool HasWeek53(int year)
{
    return QDate(year, 12, 31).weekNumber() == 53;
}

QString YearWeekOf(int year, int week)
{
    const QString blank(7, QLatin1Char(' '));
    if (year < 1 || year > 9999)
        return blank;
    if (week < 1 || week > 53 || (week == 53 && !HasWeek53(year)))
        return blank;
    return QStringLiteral("%1-%2").arg(year, 4, 10, QLatin1Char('0')).arg(TwoDigits(week));
}

} // namespace

TDateTime WorkingDate = QDateToDateTime(QDate::currentDate());

TDateSettings DateSettings = DutchDateSettings();

bool IsNoDate(TDateTime value)
{
    return !(value > kNoDate);
}

TDateTime QDateToDateTime(const QDate &date)
{
    if (!date.isValid())
        return kNoDate;
    return static_cast<double>(kEpoch.daysTo(date));
}

TDateTime QDateTimeToDateTime(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return kNoDate;
    const double days = QDateToDateTime(dateTime.date());
    const double fraction
        = static_cast<double>(dateTime.time().msecsSinceStartOfDay()) / kMillisecondsPerDay;
    // Before the epoch the fraction still counts forward from midnight.
    return days < 0 ? days - fraction : days + fraction;
}

QDate DateTimeToQDate(TDateTime value)
{
    if (std::isnan(value))
        return QDate();
    const double days = std::trunc(value);
    if (days < kFirstDay || days > kLastDay)
        return QDate();
    return kEpoch.addDays(static_cast<qint64>(days));
}

QDateTime DateTimeToQDateTime(TDateTime value)
{
    const QDate date = DateTimeToQDate(value);
    if (!date.isValid())
        return QDateTime();
    const double fraction = std::fabs(value - std::trunc(value));
    const auto ms = std::clamp<qint64>(RoundToInteger(fraction * kMillisecondsPerDay), 0,
                                       kMillisecondsPerDay - 1);
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

void SetClockFunction(ClockFunction clock)
{
    Clock() = std::move(clock);
}

void ResetProgramClock()
{
    Clock() = nullptr;
    g_dateShiftDays = 0;
}

QDateTime ProgramNow()
{
    // Moving a local date-time converts it once more, so only a moved
    // program date pays for it.
    return g_dateShiftDays == 0 ? ClockNow() : ClockNow().addDays(g_dateShiftDays);
}

namespace {

std::function<qint64()> &EpochSource()
{
    static std::function<qint64()> source;
    return source;
}

qint64 EpochNow()
{
    const std::function<qint64()> &source = EpochSource();
    return source ? source() : QDateTime::currentMSecsSinceEpoch();
}

// The local offset kept: it holds from validFrom up to validUntil, a second
// at most; when another offset holds at the end of the second (summer time
// begins or ends within it), it holds for no later call.
struct TKeptOffset {
    qint64 validFrom = 0;
    qint64 validUntil = -1;
    int seconds = 0;
};
thread_local TKeptOffset t_keptOffset;

} // namespace

void LocalClockInternal::SetEpochSource(std::function<qint64()> source)
{
    EpochSource() = std::move(source);
    t_keptOffset = TKeptOffset();
}

QDateTime ProgramNowAtLocalOffset()
{
    if (Clock() || g_dateShiftDays != 0)
        return ProgramNow();
    TKeptOffset &kept = t_keptOffset;
    const qint64 now = EpochNow();
    if (now < kept.validFrom || now >= kept.validUntil) {
        kept.seconds = QDateTime::fromMSecsSinceEpoch(now).offsetFromUtc();
        kept.validFrom = now;
        kept.validUntil =
            QDateTime::fromMSecsSinceEpoch(now + 1000).offsetFromUtc() == kept.seconds ? now + 1000 : now;
    }
    return QDateTime::fromMSecsSinceEpoch(now, Qt::OffsetFromUTC, kept.seconds);
}

QDate ProgramToday()
{
    if (Clock())
        return ProgramNow().date();
    // The local date asks the C library for the time zone, which reads the
    // zone file's status at every call: the date found is kept until the
    // next local midnight, and for a second at most, so a zone changed while
    // the program runs is still seen at once. The epoch time needs no zone.
    thread_local qint64 validFrom = 0;
    thread_local qint64 validUntil = -1;
    thread_local QDate date;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now < validFrom || now >= validUntil) {
        date = QDateTime::currentDateTime().date();
        validFrom = now;
        validUntil = std::min(date.addDays(1).startOfDay().toMSecsSinceEpoch(), now + 1000);
    }
    return date.addDays(g_dateShiftDays);
}

bool SetSystemDate(const QString &text)
{
    const TDateTime date = TextToDate(text);
    if (IsNoDate(date))
        return false;
    g_dateShiftDays = ClockNow().date().daysTo(DateTimeToQDate(date));
    WorkingDate = date;
    return true;
}

TDateSettings DutchDateSettings()
{
    TDateSettings settings;
    settings.shortDateFormat = QStringLiteral("dd-MM-yy");
    settings.longDateFormat = QStringLiteral("dd-MM-yyyy");
    settings.longDayNames = {
        QStringLiteral("Zondag"),    QStringLiteral("Maandag"), QStringLiteral("Dinsdag"),
        QStringLiteral("Woensdag"),  QStringLiteral("Donderdag"), QStringLiteral("Vrijdag"),
        QStringLiteral("Zaterdag"),
    };
    settings.longMonthNames = {
        QStringLiteral("januari"),   QStringLiteral("februari"), QStringLiteral("maart"),
        QStringLiteral("april"),     QStringLiteral("mei"),      QStringLiteral("juni"),
        QStringLiteral("juli"),      QStringLiteral("augustus"), QStringLiteral("september"),
        QStringLiteral("oktober"),   QStringLiteral("november"), QStringLiteral("december"),
    };
    return settings;
}

QString LongDayName(int dayOfWeek)
{
    if (dayOfWeek < 1 || dayOfWeek > 7)
        return QString();
    return DateSettings.longDayNames[static_cast<std::size_t>(dayOfWeek % 7)];
}

QString LongMonthName(int month)
{
    if (month < 1 || month > 12)
        return QString();
    return DateSettings.longMonthNames[static_cast<std::size_t>(month - 1)];
}

QString ShortDateText(TDateTime date)
{
    const QDate d = DateTimeToQDate(date);
    return d.isValid() ? d.toString(DateSettings.shortDateFormat) : QString();
}

QString DateToText(int width, TDateTime date)
{
    const QDate d = DateTimeToQDate(date);
    if (!d.isValid())
        return QString(std::max(width, 0), QLatin1Char(' '));
    const QString year = width >= 10 ? QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'))
                                     : TwoDigits(d.year() % 100);
    return TwoDigits(d.day()) + QLatin1Char('-') + TwoDigits(d.month()) + QLatin1Char('-') + year;
}

QString DateToYmd(TDateTime date)
{
    const QDate d = DateTimeToQDate(date);
    if (!d.isValid())
        return QString(8, QLatin1Char(' '));
    int year = 0;
    int month = 0;
    int day = 0;
    d.getDate(&year, &month, &day);
    if (year < 0 || year > 9999) {
        return QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0')) + TwoDigits(month) + TwoDigits(day);
    }
    // Written digit by digit: every stored date of a record comes here.
    const int digits[8] = {year / 1000, year / 100 % 10, year / 10 % 10, year % 10,
                           month / 10,  month % 10,      day / 10,       day % 10};
    QString text(8, Qt::Uninitialized);
    QChar *out = text.data();
    for (int i = 0; i < 8; ++i)
        out[i] = QLatin1Char(char('0' + digits[i]));
    return text;
}

int DaysBetween(TDateTime from, TDateTime to)
{
    const double days = std::trunc(to - from);
    if (std::isnan(days))
        return 0;
    return static_cast<int>(std::clamp(days, -2147483648.0, 2147483647.0));
}

TDateTime ParseDateText(const QString &text, int yearsBack, int yearsAhead)
{
    qsizetype pos = 0;
    const qsizetype n = text.size();
    // Skips to the next digit and reads at most maxDigits digits; a full group
    // ends by itself, so the next digit starts the next group.
    auto readGroup = [&](int maxDigits, int &digits) {
        while (pos < n && !IsAsciiDigit(text.at(pos)))
            ++pos;
        int value = 0;
        digits = 0;
        while (pos < n && IsAsciiDigit(text.at(pos)) && digits < maxDigits) {
            value = value * 10 + (text.at(pos).unicode() - '0');
            ++digits;
            ++pos;
        }
        return value;
    };

    int dayDigits = 0;
    int monthDigits = 0;
    int yearDigits = 0;
    const int day = readGroup(2, dayDigits);
    int month = readGroup(2, monthDigits);
    int year = readGroup(4, yearDigits);
    if (day == 0)
        return kNoDate;

    // A whole date needs no clock: reading it (and the time zone with it)
    // for every date field of a message costs more than the parse itself.
    // (A missing year reads as 0.)
    QDate today;
    if (month == 0 || year < 100)
        today = ProgramToday();
    if (month == 0)
        month = today.month();
    if (yearDigits == 0)
        year = today.year();
    if (year < 100) {
        year += today.year() / 100 * 100;
        const int distance = today.year() - year;
        if (distance > yearsBack)
            year += 100;
        else if (distance < -yearsAhead)
            year -= 100;
    }
    if (year < 1 || year > 9999)
        return kNoDate;
    const QDate date(year, month, day);
    if (!date.isValid())
        return kNoDate;
    return QDateToDateTime(date);
}

TDateTime TextToDate(const QString &text)
{
    return ParseDateText(text, 60, 60);
}

bool NormalizeDateText(QString &text)
{
    const TDateTime date = TextToDate(text);
    if (IsNoDate(date)) {
        text = QString(text.size(), QLatin1Char(' '));
        return false;
    }
    text = DateToText(static_cast<int>(text.size()), date);
    return true;
}

QString DateTextToYmd(const QString &text)
{
    return DateToYmd(TextToDate(text));
}

QString YmdToDateText(const QString &ymd, int width)
{
    const QString year = width >= 10 ? ymd.mid(0, 4) : ymd.mid(2, 2);
    return ymd.mid(6, 2) + QLatin1Char('-') + ymd.mid(4, 2) + QLatin1Char('-') + year;
}

QString DayNameText(const QString &text)
{
    const TDateTime date = TextToDate(text);
    return IsNoDate(date) ? QString() : LongDayName(DateTimeToQDate(date).dayOfWeek());
}

QString LongDateText(const QString &text)
{
    const TDateTime date = TextToDate(text);
    if (IsNoDate(date))
        return QString();
    const QDate d = DateTimeToQDate(date);
    return QString::number(d.day()) + QLatin1Char(' ') + LongMonthName(d.month())
        + QLatin1Char(' ') + QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
}

QString MonthNameText(const QString &text)
{
    const TDateTime date = TextToDate(text);
    return IsNoDate(date) ? QString() : LongMonthName(DateTimeToQDate(date).month());
}

QString WeekNumberText(const QString &text)
{
    const TDateTime date = TextToDate(text);
    if (IsNoDate(date))
        return QStringLiteral("  ");
    // QDate's week number is the ISO 8601 one: week 1 holds the year's first
    // Thursday, and the first days of January may lie in the last week of the
    // year before, the last days of December in week 1 of the next year.
    return FormatFixed(DateTimeToQDate(date).weekNumber(), 2, 0);
}

QString YearWeekText(const QString &text)
{
    const QString trimmed = TrimLeftSpaces(TrimRightSpaces(text));
    const qsizetype length = trimmed.size();
    if (length == 1 || length == 2) {
        const auto week = static_cast<int>(std::trunc(TextToFloat(trimmed)));
        return YearWeekOf(ProgramToday().year(), week);
    }
    if (length < 8) {
        const auto year = std::trunc(TextToFloat(trimmed.left(4)));
        int week = 0;
        for (qsizetype i = 4; i < length; ++i) {
            if (IsAsciiDigit(trimmed.at(i))) {
                week = static_cast<int>(std::trunc(TextToFloat(trimmed.mid(i, 2))));
                break;
            }
        }
        if (year < 1 || year > 9999)
            return QString(7, QLatin1Char(' '));
        return YearWeekOf(static_cast<int>(year), week);
    }
    // The date is read from the text itself: its rewritten form may carry
    // only two year digits, which could read back as another century.
    const TDateTime date = TextToDate(trimmed);
    if (IsNoDate(date))
        return QString(7, QLatin1Char(' '));
    int isoYear = 0;
    const int week = DateTimeToQDate(date).weekNumber(&isoYear);
    return YearWeekOf(isoYear, week);
}

QString WeekStartDateText(const QString &text, int width)
{
    const QString yearWeek = YearWeekText(text);
    if (IsBlank(yearWeek))
        return QString(std::max(width, 0), QLatin1Char(' '));
    const int year = yearWeek.left(4).toInt();
    const int week = yearWeek.mid(5, 2).toInt();
    const QDate newYear(year, 1, 1);
    const int weekday = newYear.dayOfWeek();
    const QDate mondayOfWeek1 = weekday < 5 ? newYear.addDays(1 - weekday)
                                            : newYear.addDays(8 - weekday);
    return DateToText(width, QDateToDateTime(mondayOfWeek1.addDays(7 * (week - 1))));
}

QString NormalizeTimeText(const QString &text, bool *invalid)
{
    qsizetype separator = -1;
    for (QChar candidate : {QLatin1Char(':'), QLatin1Char('.'), QLatin1Char('-'),
                            QLatin1Char(',')}) {
        separator = text.indexOf(candidate);
        if (separator >= 0)
            break;
    }
    if (separator < 0)
        separator = 5;

    bool wrong = false;
    double hours = std::trunc(TextToFloat(text.left(separator)));
    if (hours < 0 || hours > 23) {
        hours = 0;
        wrong = true;
    }
    std::int64_t minutes = RoundToInteger(TextToFloat(text.mid(separator + 1, 5)));
    if (minutes < 0 || minutes > 59) {
        minutes = 0;
        wrong = true;
    }
    if (invalid)
        *invalid = wrong;
    return FormatFixed(hours, 2, 0) + QLatin1Char(':') + TwoDigits(static_cast<int>(minutes));
}

void WaitSeconds(double seconds)
{
    const std::int64_t wholeSeconds = std::clamp<std::int64_t>(RoundToInteger(seconds), 0,
                                                               24 * 3600 * 365);
    const QDeadlineTimer deadline(wholeSeconds * 1000, Qt::PreciseTimer);
    QCoreApplication *application = QCoreApplication::instance();
    const bool canRunEvents = application && application->thread() == QThread::currentThread();
    do {
        const qint64 remaining = std::max<qint64>(0, deadline.remainingTime());
        if (canRunEvents) {
            // A local event loop handles every event as it comes and sleeps in
            // between, where a loop around processEvents would spin.
            QEventLoop loop;
            QTimer timer;
            timer.setSingleShot(true);
            timer.setTimerType(Qt::PreciseTimer);
            QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
            timer.start(std::chrono::milliseconds(remaining));
            loop.exec();
        } else if (remaining > 0) {
            QThread::msleep(static_cast<unsigned long>(remaining));
        }
    } while (!deadline.hasExpired());
}
