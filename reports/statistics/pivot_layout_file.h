#pragma once

// The layout files of the sales statistics (".lay"): the areas of a pivot
// model, the order of the fields in them and the values each field leaves
// out, as JSON of our own:
//
//   { "format": "plonix-pivot-layout", "version": 1,
//     "fields": [ { "name": "Maand", "area": "column", "excluded": [] }, ... ] }
//
// "area" is one of "row", "column", "data", "filter"; the fields of one
// area stand in the file in their order in that area. A field the file does
// not name keeps its area.
//
// Reading checks everything before the model changes: a file that is not
// ours, a damaged one (not JSON, wrong kinds of values, an unknown area or
// field, a field named twice) and one of another version are refused with a
// Dutch reason and the model's layout stays as it was. Writing goes through
// a temporary file beside the target, so a failed write leaves the old file
// as it was. Window thread only.

#include <QByteArray>
#include <QString>

class TPivotModel;

inline constexpr const char *kPivotLayoutFormat = "plonix-pivot-layout";
inline constexpr int kPivotLayoutVersion = 1;

// The file's bytes for the model's layout.
QByteArray PivotLayoutBytes(const TPivotModel &model);
// Applies the bytes to the model; false with the reason (for the file
// named `fileName` in it) when they are refused.
bool ApplyPivotLayoutBytes(TPivotModel &model, const QByteArray &bytes, const QString &fileName, QString *reason);

// Writes and reads a layout file; false with a Dutch reason.
bool SavePivotLayout(const TPivotModel &model, const QString &path, QString *reason);
bool LoadPivotLayout(TPivotModel &model, const QString &path, QString *reason);
