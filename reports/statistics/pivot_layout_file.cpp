/*
 * Converts the layout of a pivot model to JSON bytes and back, and stores those bytes in files.
 * Saving and loading only add the file handling around PivotLayoutBytes and ApplyPivotLayoutBytes.
 * Applying collects the whole layout in a local TLayout and hands it to SetLayout in one call at
 * the end, so each refusal before that leaves the model untouched. Refusals return false through
 * Refuse with a Dutch text.
 */
#include "reports/statistics/pivot_layout_file.h"

#include "reports/statistics/pivot_model.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace {

// The position of a name is the number of its TPivotArea, used both for writing and for reading.
// The names also stand in saved files, so neither the order nor the spelling can change freely.
const char *const kAreaNames[4] = { "row", "column", "data", "filter" };

int AreaOfName(const QString &name)
{
    for (int a = 0; a < 4; ++a) {
        if (name == QLatin1String(kAreaNames[a]))
            return a;
    }
    return -1;
}

QString NotOurs(const QString &fileName)
{
    return u"Het bestand \"%1\" is geen layoutbestand van de verkoopstatistiek. De layout is niet gewijzigd."_s.arg(
        fileName);
}

QString Damaged(const QString &fileName)
{
    return u"Het layoutbestand \"%1\" is beschadigd. De layout is niet gewijzigd."_s.arg(fileName);
}

// Its fixed result lets callers refuse in one return statement. A null reason is allowed and drops
// the text.
bool Refuse(QString *reason, const QString &text)
{
    if (reason)
        *reason = text;
    return false;
}

} // namespace

QByteArray PivotLayoutBytes(const TPivotModel &model)
{
    QJsonArray fields;
    for (int a = 0; a < 4; ++a) {
        for (int field : model.AreaFields(TPivotArea(a))) {
            QJsonObject entry;
            entry[u"name"_s] = model.FieldName(field);
            entry[u"area"_s] = QString::fromLatin1(kAreaNames[a]);
            entry[u"excluded"_s] = QJsonArray::fromStringList(model.ExcludedValues(field));
            fields.append(entry);
        }
    }
    // The format and version lead, so even a file cut short says what it
    // was (a JSON object of Qt's would sort them behind the fields).
    return QByteArray("{\n    \"format\": \"") + kPivotLayoutFormat
        + "\",\n    \"version\": " + QByteArray::number(kPivotLayoutVersion)
        + ",\n    \"fields\": " + QJsonDocument(fields).toJson(QJsonDocument::Indented).trimmed() + "\n}\n";
}

bool ApplyPivotLayoutBytes(TPivotModel &model, const QByteArray &bytes, const QString &fileName, QString *reason)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        // Ours but cut off or garbled, or something else altogether.
        return Refuse(reason, bytes.contains(kPivotLayoutFormat) ? Damaged(fileName) : NotOurs(fileName));
    }
    const QJsonObject root = document.object();
    if (root.value(u"format"_s).toString() != QLatin1String(kPivotLayoutFormat))
        return Refuse(reason, NotOurs(fileName));
    const QJsonValue version = root.value(u"version"_s);
    if (!version.isDouble())
        return Refuse(reason, Damaged(fileName));
    // Compared as a double, so a version such as 1.5 is refused and shown as it stands instead of
    // being cut to 1.
    if (version.toDouble() != kPivotLayoutVersion) {
        return Refuse(reason,
            u"Het layoutbestand \"%1\" is van een andere versie (%2) en kan niet geladen worden. De layout is niet gewijzigd."_s
                .arg(fileName, QString::number(version.toDouble())));
    }
    if (!root.value(u"fields"_s).isArray())
        return Refuse(reason, Damaged(fileName));
    TPivotModel::TLayout layout;
    // SetLayout takes one list per field or none at all. Starting from the model's own lists lets
    // a field that the file does not name keep its exclusions.
    layout.excluded.resize(std::size_t(model.FieldCount()));
    for (int field = 0; field < model.FieldCount(); ++field)
        layout.excluded[std::size_t(field)] = model.ExcludedValues(field);
    std::vector<bool> named(std::size_t(model.FieldCount()), false);
    for (const QJsonValue &value : root.value(u"fields"_s).toArray()) {
        if (!value.isObject())
            return Refuse(reason, Damaged(fileName));
        const QJsonObject entry = value.toObject();
        const int field = model.FieldIndex(entry.value(u"name"_s).toString());
        const int area = AreaOfName(entry.value(u"area"_s).toString());
        // The order of the tests matters: named may only be indexed once the field is known to
        // exist.
        if (field < 0 || area < 0 || named[std::size_t(field)])
            return Refuse(reason, Damaged(fileName));
        named[std::size_t(field)] = true;
        layout.areas[std::size_t(area)].push_back(field);
        const QJsonValue excluded = entry.value(u"excluded"_s);
        // An entry without "excluded" ends with an empty list, which clears the field's
        // exclusions. Only a field without an entry keeps them.
        QStringList values;
        if (!excluded.isUndefined()) {
            if (!excluded.isArray())
                return Refuse(reason, Damaged(fileName));
            for (const QJsonValue &text : excluded.toArray()) {
                if (!text.isString())
                    return Refuse(reason, Damaged(fileName));
                values << text.toString();
            }
        }
        layout.excluded[std::size_t(field)] = values;
    }
    if (!model.SetLayout(layout))
        return Refuse(reason, Damaged(fileName));
    return true;
}

bool SavePivotLayout(const TPivotModel &model, const QString &path, QString *reason)
{
    QSaveFile file(path);
    // The chain stops at the first failure, so a failed write never reaches commit, the step that
    // replaces the old file.
    if (!file.open(QIODevice::WriteOnly) || file.write(PivotLayoutBytes(model)) < 0 || !file.commit()) {
        return Refuse(reason,
            u"Het layoutbestand \"%1\" kan niet geschreven worden: %2"_s.arg(
                QFileInfo(path).fileName(), file.errorString()));
    }
    return true;
}

bool LoadPivotLayout(TPivotModel &model, const QString &path, QString *reason)
{
    QFile file(path);
    // A layout file is a few kilobytes; anything far larger is not one.
    constexpr qint64 kMaxLayoutBytes = 4 * 1024 * 1024;
    if (!file.open(QIODevice::ReadOnly)) {
        return Refuse(reason,
            u"Het layoutbestand \"%1\" kan niet gelezen worden: %2"_s.arg(
                QFileInfo(path).fileName(), file.errorString()));
    }
    // Tested before readAll, so a huge file is never taken into memory.
    if (file.size() > kMaxLayoutBytes)
        return Refuse(reason, NotOurs(QFileInfo(path).fileName()));
    return ApplyPivotLayoutBytes(model, file.readAll(), QFileInfo(path).fileName(), reason);
}
