#pragma once

// The framework's message box: warnings, errors, information and Yes/No or
// Yes/No/Cancel questions in a modal window of its own, with an optional
// time after which it closes by itself.
//
//   type 0 "Waarschuwing", 1 "Fout", 2 "Informatie": one button "&OK" (1),
//     also the window's default button;
//   type 3 "Bevestiging": "&Ja" (6) and "&Nee" (7); default button 0 Ja,
//     any other value Nee;
//   type 4 "Bevestiging": "&Ja" (6), "&Nee" (7), "&Annuleren" (2); 0 Ja,
//     1 Nee, any other value Annuleren.
// The preselected button has the focus; in questions Enter presses the
// focused button. Escape is bound to no button; F12 closes with 2.
//
// A message that closes by itself answers what was preselected: OK (6, as
// the callers of the information types have always read it) for types 0 to
// 2, and the preselected button of a question, so a timed question never
// confirms anything on its own.
//
// The window is a TPlonixForm, so its place and size are kept per user; it
// never grows beyond the screen. An open message is brought to the front
// every second.
//
// Window thread only.

#include "dataforms/ui/plonix_form.h"

#include <QTimer>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QScrollArea;

class TPlonixMessage : public TPlonixForm {
    Q_OBJECT
public:
    explicit TPlonixMessage(QWidget *parent = nullptr);

    QLabel *lblMessage = nullptr;
    QLabel *imgLogo = nullptr;
    QScrollArea *ScrollBox1 = nullptr;
    QPushButton *btnB1 = nullptr;
    QPushButton *btnB2 = nullptr;
    QPushButton *btnB3 = nullptr;
    QTimer *CloseTimer = nullptr;

    int MessageType() const { return m_type; }
    // The button that has the focus when the window opens.
    QPushButton *PreselectedButton() const { return m_preselected; }
    // Number of icons: 0 warning, 1 error, 2 information, 3 question.
    static constexpr int kIconCount = 4;

    void CloseTimerTimer();

protected:
    void AfterShow() override;
    // The message box answers only through its buttons and F12.
    bool EscapeCloses() const override { return false; }

private:
    friend void SetupMessage(TPlonixMessage *form, const QString &text, int type, int defaultButton);
    int m_type = 0;
    QPushButton *m_preselected = nullptr;
};

using TPlonixMessageFactory = std::function<std::unique_ptr<TPlonixMessage>()>;

// Shows the message modally and answers its result (1, 2, 6 or 7).
// `messageClass` makes a descendant window; none makes a TPlonixMessage.
int ShowMessageForm(const QString &text, int type, int defaultButton, int closeAfterMs,
                    const TPlonixMessageFactory &messageClass = nullptr);

void SetupMessage(TPlonixMessage *form, const QString &text, int type, int defaultButton);
void SetAutoClose(TPlonixMessage *form, int ms);
// Puts icon `index` in the logo; an index beyond the icons leaves it.
void ShowIcon(TPlonixMessage *form, int index);
