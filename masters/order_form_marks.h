#pragma once

// Where an order field ends up on the auction's paper delivery form: the
// caption that names it and the places (one or two rectangles, in pixels of
// the form's picture) that the order-form help window makes blink. Two
// pictures exist: the form of "VBA" and the form of "FloraHolland". Field
// numbers are those of the order header, or the order-line column field
// plus 100.

#include <QRect>
#include <QString>

#include <vector>

namespace order_form {

inline constexpr const char *kNotSpecificLabel = "Informatie niet specifiek voor deze veiling ";

struct TOrderFormMark {
    QString label;              // kNotSpecificLabel when the form has no place
    std::vector<QRect> places;  // empty when the form has no place
};

// The mark of a field on the picture (VBA when `vba`, else FloraHolland).
TOrderFormMark OrderFormMark(bool vba, int field);
// The picture's file name in the data directory.
QString OrderFormPictureName(bool vba);

} // namespace order_form
