#pragma once

// The text translator every user-visible text of the data-form framework
// passes through.
//
// A text is asked for by section (the upper-case class name of the window,
// "TPLONIXFORM", or the unit's name for procedures, "_QGRID"), key and its
// Dutch default. The programs install no translator, so Translator() hands
// out a TDummyVertaler and every text comes out as its default; the hook
// stays so that a translated build needs no change in the windows.
//
// Window thread only. The installed translator is shared: a reference that a
// caller holds stays valid after SetTranslator replaces it.

#include <QString>

#include <memory>

class QObject;

class IVertaler {
public:
    virtual ~IVertaler() = default;
    // Translates the captions of a whole window.
    virtual void TranslateComponent(QObject *component, const QString &language) = 0;
    // The text of (section, key); `text` gets `defaultText` when there is none.
    virtual void TranslateText(const QString &section, const QString &key, QString &text,
                               const QString &defaultText) = 0;
};

class TDummyVertaler final : public IVertaler {
public:
    void TranslateComponent(QObject *component, const QString &language) override;
    void TranslateText(const QString &section, const QString &key, QString &text,
                       const QString &defaultText) override;
};

// The installed translator, or a new TDummyVertaler when none is installed.
std::shared_ptr<IVertaler> Translator();
// Installs the process-wide translator; an empty pointer removes it.
void SetTranslator(std::shared_ptr<IVertaler> translator);

// Translator()->TranslateText in one call.
QString TranslateText(const QString &section, const QString &key, const QString &defaultText);
