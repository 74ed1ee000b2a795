#pragma once

// The data-version update at start-up of the main program.
//
// The data directory carries the version of the program that last converted
// it ("Versie" in the settings file, a dotted four-part text such as
// "17.8.16.77"). When a newer program starts on older data, RunDataUpdate
// takes the processing locks, asks the user, runs the preparation steps,
// restructures every table from the data dictionary (TDbfsMkr), runs the
// one-time conversions whose version lies above the stored version and only
// then stores the program's version.
//
// Conversions belong to the subsystems whose tables they change; each
// subsystem registers its steps in VersionConversions() with the version
// they belong to and the phase they run in (before or after the
// restructure). Steps run in version order, steps of one version in the order
// they were registered. A step reports failure by returning false or by
// throwing; a cancelled job is a failure. Any failure leaves the stored
// version as it was, so the whole update runs again at the next start; steps
// must therefore be safe to run twice.
//
// Old installations marked their data with a file "VER" + four digits
// ("VER7114") instead of a stored version; such a marker is taken over when
// no version is stored and removed once the version has been written.
//
// Window thread only.

#include "core/settings_file.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <vector>

// ---- versions ----------------------------------------------------------------------

// Four non-negative numbers separated by dots, blanks around them allowed;
// nothing for any other text.
std::optional<std::array<int, 4>> ParseVersion(const QString &text);
// -1, 0 or 1. Equal texts (case ignored) are equal; otherwise both are
// compared number by number. Nothing when either text is no version.
std::optional<int> CompareVersions(const QString &first, const QString &second);
// The running program's version as "a.b.c.d".
QString ProgramVersionText();

// The system setting (INSTEL field) that holds the version of the data.
inline constexpr int kDataVersionSettingField = 126;

// ---- the registry of conversion steps ------------------------------------------------

enum class TConversionPhase {
    // Before the tables are restructured (the old layout is still on disk).
    Prepare,
    // After the restructure.
    Convert,
};

struct TVersionConversion {
    QString name;
    // The step runs when the stored version is blank or lower than this.
    QString version;
    TConversionPhase phase = TConversionPhase::Convert;
    // True when done; false (or an exception) fails the update.
    std::function<bool()> run;
};

class TVersionConversionRegistry {
public:
    // Throws std::invalid_argument for a malformed version, an empty name or
    // no routine, and for a name that is registered already.
    void Register(TVersionConversion step);
    bool Contains(const QString &name) const;
    // The steps of one phase, by version, then in registration order.
    std::vector<const TVersionConversion *> Steps(TConversionPhase phase) const;
    // Steps of the phase that a data version calls for (blank: all of them).
    std::vector<const TVersionConversion *> StepsDue(TConversionPhase phase, const QString &dataVersion) const;
    void Clear() { m_steps.clear(); }

private:
    std::vector<TVersionConversion> m_steps;
};

// The one registry of the main program.
TVersionConversionRegistry &VersionConversions();

// The conversion steps the main program has always carried, in their order,
// with the tables of the data directory each reads or changes. An update
// that needs a step that is not registered does not run at all: storing the
// new version without it would mark the data as converted for good.
struct TKnownConversionStep {
    // Empty: the step belongs to every update.
    QString version;
    // The name the step is registered under.
    QString name;
    // Upper-case table names; empty for a step outside the tables.
    QStringList tables;
    // "version name", or the name alone.
    QString Entry() const;
};
const std::vector<TKnownConversionStep> &KnownConversionStepTable();
// The entries ("version name") of KnownConversionStepTable.
QStringList KnownConversionSteps();
// The entries of KnownConversionSteps whose name is not registered.
QStringList MissingConversionSteps(const TVersionConversionRegistry &registry);

struct TMissingConversions {
    // Due, not registered, and the data directory holds one of its tables
    // (or the step has none): the update cannot run.
    QStringList missing;
    // Due and not registered, but none of its tables is in the data
    // directory: nothing to convert, so it counts as done.
    QStringList notApplicable;
};
// The unregistered known steps that an update from dataVersion (blank: all)
// calls for, split by whether the data directory holds their tables.
TMissingConversions MissingConversionSteps(const TVersionConversionRegistry &registry, const QString &dataVersion,
                                           const QString &dataDirectory);

// ---- version marker files ------------------------------------------------------------

// The marker files ("VER" + four digits, any case, no extension, files only)
// in the data directory, sorted by name.
QStringList VersionMarkerFiles(const QString &dataDirectory);
// "7.1.1.1" to "7.1.1.8" for the greatest marker "VER7111" to "VER7118";
// empty for any other or none.
QString VersionFromMarkers(const QStringList &markerNames);

// ---- the data's dictionary brought up to the program's ---------------------------------

class TDbfTb;
struct TDictionaryRecord;

// What MergeProgramDictionary took over and what it left as it was.
struct TDictionaryMerge {
    // Tables the data's dictionary lacked, by name.
    QStringList tables;
    // Fields and indexes appended to tables both define, as
    // "LOCBDRBR veld 5 (LBBKLNR)" and "AANB index 5 (AANB5: ABKOPGRP+ABBDR)".
    QStringList fields;
    QStringList indexes;
    // Dutch lines for the administrator: fields and indexes both define
    // differently (the data's definition stays), and fields and indexes of
    // the program that could not be added.
    QStringList differences;
};

// Appends to the data directory's open dictionary what the program's records
// define and it lacks: every table without a table record there (with all its
// records), and for a table both define the field records numbered above the
// data's highest field and the index records it lacks. An existing record is
// never changed: the installation's tables, and the workstations still on an
// older program, rely on it; a field or index both define differently is
// listed in `differences` instead. A field whose name the table already
// carries, or an index over a field the data's table lacks or with the name of
// one it has, is not added (the restructure could not make it), and neither is
// any field or index after it, so field and index numbers keep their places.
// The dictionary's own definition (DBFS) is left alone. Running it again adds
// nothing. The engine's DbaseError when a record cannot be written; the
// records appended before it stay, and a next run adds the rest.
TDictionaryMerge MergeProgramDictionary(TDbfTb &dictionary, const std::vector<TDictionaryRecord> &records);

// ---- the update ----------------------------------------------------------------------

// What the update needs of the main program around it. Every member may be
// left empty; the defaults are the ones a program without main window uses.
struct TDataUpdateHost {
    // Switches the main window's message-processing and communication-info
    // timers off (false) and gives them their former state back (true).
    std::function<void(bool restore)> timers;
    // Shows the main window before the question.
    std::function<void()> showMainWindow;
    // Restructures every table; default: TDbfsMkr::UpdateAllTables without
    // asking.
    std::function<bool()> restructure;
    // Stores the version as system setting 126 in the data; false when that
    // failed.
    std::function<bool(const QString &version)> storeSystemVersion;
    // The lock routine (mode kLockAcquire or kLockRelease); default
    // LockWorkstationItem with the update's own window id.
    std::function<bool(const QString &item, int mode)> lockItem;
};

struct TDataUpdateOptions {
    // The settings as read at start-up; dataVersion is updated in place.
    TProgramSettings *settings = nullptr;
    bool handHeld = false;
    QString settingsFile = SettingsFilePath();
    QString dataDirectory;
    // Empty: the running program's version.
    QString programVersion;
    const TVersionConversionRegistry *registry = nullptr;
    TDataUpdateHost host;
    // The program's default dictionary (dictionary/*.txt beside the program).
    // Before the restructure, what it defines and the data directory's
    // dictionary lacks is added to that dictionary (MergeProgramDictionary),
    // so the restructure makes the tables, fields and indexes this program
    // brought. Empty: nothing is added.
    QString dictionaryFolder;
};

// True when start-up may go on: no update was needed, or it ran completely.
// False when it is needed in a background run, when a known conversion it
// needs is not registered (nothing is asked, locked or changed then), when
// the user declines, when the locks cannot be had, or when any step failed
// (the stored version then stays as it was).
bool RunDataUpdate(TDataUpdateOptions &options);

// The texts of the update.
inline const char *const kUpdateQuestion = "Beginnen met uitvoeren van de bestandsupdate?";
inline const char *const kUpdateLocked = "De berichtverwerking draait op dit moment. Start het programma later opnieuw.";
inline const char *const kDataNewerThanProgram =
    "De gegevens zijn bijgewerkt door een nieuwere programmaversie (%1) dan deze (%2). Installeer de nieuwste "
    "versie van het programma.";
inline const char *const kUpdateNeededInBatch =
    "De gegevens moeten worden bijgewerkt naar versie %1 (nu %2); een batchverwerking voert de bestandsupdate "
    "niet uit. Start het programma eenmaal interactief.";
inline const char *const kUpdateImpossible = "De bestandsupdate kan niet worden uitgevoerd: ";
inline const char *const kConversionNotApplicable =
    "Bestandsupdate: conversie zonder tabellen in deze gegevensmap, geldt als uitgevoerd: ";
inline const char *const kUpdateDone = "De bestandsupdate is succesvol uitgevoerd. U werkt nu met versie: %1";
inline const char *const kUpdateDifferences =
    "Deze velden en indexen zijn in de gegevens anders dan in het programma en zijn niet aangepast:";
