/*
 * Keeps one process-wide translator and routes text requests through it, falling back to a fresh
 * TDummyVertaler that returns the default text.
 */
#include "dataforms/translator.h"

namespace {

// A function-local static is created on first use, so other static initialisers can call this too.
std::shared_ptr<IVertaler> &Installed()
{
    static std::shared_ptr<IVertaler> translator;
    return translator;
}

}  // namespace

void TDummyVertaler::TranslateComponent(QObject *, const QString &) {}

void TDummyVertaler::TranslateText(const QString &, const QString &, QString &text, const QString &defaultText)
{
    text = defaultText;
}

std::shared_ptr<IVertaler> Translator()
{
    if (Installed()) {
        return Installed();
    }
    return std::make_shared<TDummyVertaler>();
}

void SetTranslator(std::shared_ptr<IVertaler> translator)
{
    Installed() = std::move(translator);
}

QString TranslateText(const QString &section, const QString &key, const QString &defaultText)
{
    QString text;
    Translator()->TranslateText(section, key, text, defaultText);
    return text;
}
