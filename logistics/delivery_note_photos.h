#pragma once

// The photo of a delivery note for the auction's image service. The photo
// is one of the grower's own photo table (FOTO): its file, and its type and
// kind where the auction centre names none, come from there. It goes out as
// the photo data packet ("<BVL number>.XML" in the company's EDI send folder,
// core/app_services.h) once per image reference; FOTOREF keeps the
// references that went out, and a reference is recorded there only after its
// packet was written, so a photo that failed is offered again with the next
// letter.
//
// A letter carries its image reference only when the photo went out now or
// before; for a photo that cannot go the reason is logged (message logger,
// shown, and the log file).
//
// Window thread only.

#include <QString>

class QObject;

struct TLetterPhoto {
    QString companyNumber;
    QString auctionCode;    // 6 characters
    QString locationLetter;
    QString vbnCode;        // leading blanks removed
    QString letterNumber;
    QString photoNumber;    // ORDREG field 70 as stored
    QString imageReference; // the letter's image reference
    QString gln;            // the grower's GLN the reference was made of
};

// True when the photo of the reference is at the image service: sent before
// (in FOTOREF) or its packet written now.
bool SendDeliveryNotePhoto(QObject *owner, const TLetterPhoto &photo);

// Makes SendDeliveryNotePhoto the delivery-note sender's photo service
// (unless one is installed already).
void InstallDeliveryNotePhotoService();
