#pragma once

// The upload for the grower's web shop (IBS): TExporteerIBS writes the
// buyers' accounts ("Klant") and the published offers with their lines
// ("AKop", "AReg") as ";"-separated records into the web-shop export file
// and copies the product photos into the export folder; the communications
// program takes the file and the photos to the shop.
//
// The file: INSTEL 51 in the folder INSTEL 50, one record a line ended by
// CR LF, Windows-1252. Records of an earlier export that have not been
// taken away yet stay in front; the new ones are appended. While the export
// runs the earlier file stands aside under a temporary name in the same
// folder (".EXP..."), so the communications program cannot take half a file.
//
// What the file promises is stored only once the file is in place: the
// export state of the relations (RELATIE 60 to 63) and of the offers (AANB
// 20 to 22) is written after the file was moved into its name. When that
// move fails nothing is marked, the earlier records go back under the
// export file's name (or, when even that fails, stay in the temporary file,
// whose name the message gives), and the next export writes the same
// records again. A photo copied into the folder is marked at once (PROD 75):
// the photo is there whatever becomes of the file.
//
// The file holds the buyers' web-shop passwords, which the shop needs: it is
// readable by its owner only, and no password is ever written to a log or a
// message.
//
// A photo whose file is missing or cannot be read as a picture counts as
// missing: it is not copied, and its size is given as 200 x 200.
//
// The records are written down in florecom/webshop_export_format.md.
//
// Messages go through ShowGlyphMessage (kind 3), which also logs them; the
// progress display is the interaction service's. Window thread only.

#include <QString>

#include <functional>
#include <memory>

class QObject;
class TProgressScope;

class TExporteerIBS {
public:
    explicit TExporteerIBS(QObject *owner);
    // Closes the progress display unless it was cancelled.
    ~TExporteerIBS();
    TExporteerIBS(const TExporteerIBS &) = delete;
    TExporteerIBS &operator=(const TExporteerIBS &) = delete;

    // With `showBusy`, the progress display "Exporteren IBS gegevens" whose
    // cancel stops the export between two records. Always true.
    bool Run(bool showBusy);
    // Writes the upload file: `fullMode` sends every relation with an
    // account and every published offer and copies the photos of the
    // products shown in the shop (PROD 76); otherwise only what changed.
    void WriteExportFile(bool fullMode);

    // Records the last WriteExportFile wrote, and whether the user stopped it.
    int RecordsWritten() const { return m_recordsWritten; }
    bool Cancelled() const { return m_cancelled; }

    // For tests: runs just before the finished file is moved into its name.
    void SetBeforeMoveForTest(std::function<void()> hook) { m_beforeMove = std::move(hook); }

private:
    class TRun;

    QObject *m_owner;
    std::unique_ptr<TProgressScope> m_busy;
    bool m_cancelled = false;
    int m_recordsWritten = 0;
    std::function<void()> m_beforeMove;
};

// The text without any occurrence of the character.
QString RemoveCharacter(const QString &text, QChar character);

// The export as the question window starts it (function 51): after
// "Beginnen met Klaarzetten gegevens voor IBS?" answered with "Ja", the
// export with its progress display, in full mode when the answer to
// question 91 is "A". False when the question was not answered "Ja".
bool StartIbsExport(QObject *owner, const QString &answer91);
