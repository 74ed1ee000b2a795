/*
 * Finds where an order field stands on one of two printed forms by walking a fixed table. Each row
 * ties one or more field numbers to a caption and rectangles per form, and OrderFormMark turns the
 * side for the chosen form into Qt types. A field without a row, or without a place on that form,
 * gets the general label and no rectangles. The rectangles are pixels of the pictures named by
 * OrderFormPictureName, so a picture of another size needs other numbers here.
 */
#include "masters/order_form_marks.h"

#include <array>

namespace order_form {

namespace {

struct Place {
    int left, top, right, bottom;
};

// Fields in one row share caption and places. An empty place list means the form does not show
// them; the caption is then not used.
struct Row {
    std::vector<int> fields;
    const char *vbaLabel;
    std::vector<Place> vba;
    const char *fhLabel;
    std::vector<Place> fh;
};

// Pixels of the two form pictures as the auctions print them (left, top,
// right, bottom).
const std::vector<Row> &Rows()
{
    // Built on the first call and kept for the program's run, so the returned reference stays
    // valid. A field number may stand in one row only, since the lookup stops at the first match.
    // Fields 5 and 6 share a place on the VBA form but need separate rows because their
    // FloraHolland places differ.
    static const std::vector<Row> rows = {
        { { 1 }, "Bloemen of planten aanduiding", { { 60, 35, 160, 90 } }, "", {} },
        { { 4 }, "Kopernaam", { { 321, 485, 430, 517 } }, "Kopernaam", { { 42, 168, 162, 220 } } },
        { { 5 }, "Transporteur", { { 65, 85, 160, 103 } }, "Transporteur", { { 301, 169, 421, 191 } } },
        { { 6 }, "Transporteur", { { 65, 85, 160, 103 } }, "Transporteur", { { 301, 197, 421, 220 } } },
        { { 7 }, "Admnr / Naam afrekenen DC's", { { 115, 523, 179, 545 }, { 115, 544, 179, 568 } }, "Karren Ruilen",
            { { 317, 139, 331, 162 } } },
        { { 8 }, "Kopernummer", { { 245, 493, 317, 517 } }, "Kopernummer", { { 172, 168, 291, 191 } } },
        { { 14 }, "Aanvoer soort", { { 240, 35, 422, 90 } }, "Aanvoer soort", { { 42, 227, 162, 277 } } },
        { { 19 }, "Datum", { { 243, 102, 335, 130 }, { 191, 204, 283, 232 } }, "Datum", { { 317, 42, 374, 66 } } },
        { { 25 }, "Aflevertijd bij Koper", { { 341, 102, 378, 130 }, { 340, 528, 432, 566 } }, "Datum",
            { { 317, 42, 374, 66 } } },
        { { 107 }, "Productcode", { { 110, 308, 157, 335 } }, "Productcode", { { 167, 306, 215, 330 } } },
        { { 109 }, "Productomschrijving", { { 158, 308, 243, 335 } }, "Productomschrijving",
            { { 215, 306, 325, 330 } } },
        { { 110 }, "Fustcode", { { 236, 336, 263, 354 } }, "Fustcode", { { 138, 306, 167, 330 } } },
        { { 111 }, "Aantal per fust", { { 82, 308, 108, 335 } }, "Aantal per fust", { { 100, 306, 138, 330 } } },
        { { 112, 121, 122 }, "Aantal fusten per wagen", { { 53, 308, 80, 335 } }, "Aantal fusten per wagen",
            { { 61, 306, 100, 330 } } },
        { { 114 }, "Registratiecode", { { 359, 308, 376, 335 } }, "Registratiecode", { { 248, 330, 287, 354 } } },
        { { 115 }, "Prijs per stuk", { { 381, 336, 432, 354 } }, "Prijs per stuk", { { 287, 330, 354, 354 } } },
        { { 120, 171, 172, 173, 174, 175, 176, 177, 178 }, "Sorteerkenmerken",
            { { 245, 314, 357, 335 }, { 264, 336, 347, 354 } }, "Sorteerkenmerken",
            { { 325, 306, 421, 330 }, { 128, 330, 248, 354 } } },
        { { 129 }, "EAB Nummer", { { 182, 481, 237, 523 } }, "EAB Nummer", { { 45, 11, 129, 29 } } },
        { { 134 }, "Opstelgroep", { { 383, 102, 422, 130 }, { 384, 240, 422, 274 } }, "Veilgroep",
            { { 301, 227, 387, 277 } } },
        { { 136 }, "Kwaliteit", { { 337, 240, 380, 274 } }, "", {} },
        { { 137 }, "MVA ordernummer", { { 381, 308, 432, 335 } }, "BB ordernummer", { { 354, 330, 412, 354 } } },
        { { 139 }, "Aantal wagens", { { 36, 308, 52, 335 } }, "Aantal wagens", { { 317, 107, 345, 130 } } },
        { { 207 }, "", {}, "Aantal wagens", { { 336, 145, 347, 162 } } },
    };
    return rows;
}

} // namespace

TOrderFormMark OrderFormMark(bool vba, int field)
{
    TOrderFormMark mark { QString::fromLatin1(kNotSpecificLabel), {} };
    for (const Row &row : Rows()) {
        bool listed = false;
        for (int f : row.fields) {
            listed = listed || f == field;
        }
        if (!listed) {
            continue;
        }
        const std::vector<Place> &places = vba ? row.vba : row.fh;
        // Field 207 stops here for VBA and keeps the general label; for FloraHolland it goes on to
        // "Aantal wagens" and one rectangle.
        if (places.empty()) {
            break;
        }
        mark.label = QString::fromUtf8(vba ? row.vbaLabel : row.fhLabel);
        for (const Place &place : places) {
            // A QRect built from two corner points includes both: 60, 35, 160, 90 becomes 101
            // pixels wide and 56 high.
            mark.places.push_back(QRect(QPoint(place.left, place.top), QPoint(place.right, place.bottom)));
        }
        break;
    }
    return mark;
}

QString OrderFormPictureName(bool vba)
{
    return vba ? QStringLiteral("VBA.bmp") : QStringLiteral("FloraHolland.bmp");
}

} // namespace order_form
