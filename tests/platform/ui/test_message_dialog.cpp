/*
 * Tests the message dialog by really showing it through showMessage and checking its title, icon,
 * text, buttons, focus, keys, fonts, sound and lifetime. The helper showAndInspect finds the
 * dialog once it is the active modal window and passes it to a per-test inspector that answers it.
 * init swaps the sound hook for one that records into m_sounds, and cleanup puts back the default
 * hook, the empty message hook and an empty style sheet, so no row leaks state into the next. Most
 * tests are data-driven, with one _data slot feeding rows to its test.
 */
#include "platform/system_hooks.h"
#include "platform/ui/message_dialog.h"
#include "platform/ui/style.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>

using namespace velmora;

// These declarations let QTest columns and QFETCH carry the enums and the optional sound, which
// are not Qt types by default.
Q_DECLARE_METATYPE(velmora::MessageKind)
Q_DECLARE_METATYPE(velmora::MessageSource)
Q_DECLARE_METATYPE(std::optional<velmora::SystemSound>)

namespace {

// The helper returns this when the inspector never ran, so a dialog that was never found cannot
// pass as a real answer.
constexpr auto kNotShown = MessageResult(-100);
// The helper closes the dialog with this when the inspector left it open, for example after a
// failed QCOMPARE returned early.
constexpr auto kLeftOpen = MessageResult(-101);

// Shows the request for real; `inspect` runs once the dialog is the active modal window and
// should answer it. A dialog the inspector leaves open is closed with kLeftOpen, so a failed
// check never hangs the test.
MessageResult showAndInspect(const MessageRequest& request, const std::function<void(QDialog&)>& inspect)
{
    // Only a run of the inspector sets this flag, so the result of showMessage is trusted only if
    // the dialog was actually seen.
    bool seen = false;
    QTimer poll;
    poll.setInterval(10);
    // The timeouts arrive while showMessage is still blocked, through the event loop that keeps
    // running while the dialog waits.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // Any other modal widget, or a moment with none, is skipped, and polling continues on the
        // next tick.
        if (!dialog || dialog->objectName() != QLatin1String("MesajDialog"))
            return;
        // Stopping first keeps the lambda from running again for the same dialog while the
        // inspector processes events, as QTRY_VERIFY does.
        poll.stop();
        seen = true;
        inspect(*dialog);
        // QTest failure macros return from the inspector at once, so without this the modal dialog
        // would stay up and the test would hang.
        if (dialog->isVisible())
            dialog->done(int(kLeftOpen));
    });
    poll.start();
    // Blocks until the dialog is answered, by the inspector or by the fallback above.
    const MessageResult result = showMessage(request);
    return seen ? result : kNotShown;
}

// Builds a request with fixed text and source Message; only the buttons, the default and the kind
// vary, and the kind defaults to Confirmation.
MessageRequest request(MessageButtons buttons, MessageButton defaultButton,
                       MessageKind kind = MessageKind::Confirmation)
{
    return {QStringLiteral("Devam edilsin mi?"), kind, buttons, defaultButton, MessageSource::Message};
}

// The buttons of the dialog, left to right.
QList<QPushButton*> buttonRow(QDialog& dialog)
{
    // findChildren returns the buttons in no layout order, so sorting by x gives the row as the
    // user sees it. A and b are compared only by their x position.
    QList<QPushButton*> row = dialog.findChildren<QPushButton*>();
    std::sort(row.begin(), row.end(), [](const QPushButton* a, const QPushButton* b) { return a->x() < b->x(); });
    return row;
}

} // namespace

// Each private slot is one test function, and QtTest runs init before and cleanup after every one,
// including every data row.
class TestMessageDialog : public QObject {
    Q_OBJECT

    QList<SystemSound> m_sounds;

private slots:
    void init()
    {
        m_sounds.clear();
        // Records each sound instead of playing it, so the tests can check which sounds were
        // requested and how many.
        systemHooks().playSound = [this](SystemSound s) { m_sounds.append(s); };
        // Resets the size that fontFollowsTheMessageSize changes, so its 11 pt row does not affect
        // later tests.
        setMessageFontSize(15);
    }

    void cleanup()
    {
        systemHooks().playSound = defaultSystemHooks().playSound;
        // Clears any hook left behind when hookAnswersAndNothingIsShown fails before it resets the
        // hook itself.
        setMessageHook({});
        qApp->setStyleSheet(QString());
    }

    // Each row maps a kind and a source to the expected window title, whether an icon label exists
    // and the expected sound. Custom takes its title from the application display name and has
    // neither an icon nor a sound. The StandardBox source keeps the title and icon of its kind but
    // plays nothing.
    void kindGivesTitleIconAndSound_data()
    {
        QTest::addColumn<MessageKind>("kind");
        QTest::addColumn<MessageSource>("source");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("hasIcon");
        QTest::addColumn<std::optional<SystemSound>>("sound");

        const auto m = MessageSource::Message;
        QTest::newRow("warning") << MessageKind::Warning << m << "Uyarı" << true
                                 << std::optional(SystemSound::Exclamation);
        QTest::newRow("error") << MessageKind::Error << m << "Hata" << true << std::optional(SystemSound::Hand);
        QTest::newRow("information") << MessageKind::Information << m << "Bilgi" << true
                                     << std::optional(SystemSound::Asterisk);
        QTest::newRow("confirmation") << MessageKind::Confirmation << m << "Soru" << true
                                      << std::optional(SystemSound::Question);
        QTest::newRow("custom") << MessageKind::Custom << m << "Velmora Deneme" << false
                                << std::optional<SystemSound>();
        // The plain box leaves the sound to its caller.
        QTest::newRow("standard box") << MessageKind::Warning << MessageSource::StandardBox << "Uyarı" << true
                                      << std::optional<SystemSound>();
    }

    void kindGivesTitleIconAndSound()
    {
        QFETCH(MessageKind, kind);
        QFETCH(MessageSource, source);
        QFETCH(QString, title);
        QFETCH(bool, hasIcon);
        QFETCH(std::optional<SystemSound>, sound);
        // The custom row expects exactly this display name as its title.
        QApplication::setApplicationDisplayName(QStringLiteral("Velmora Deneme"));

        MessageRequest r = request(MessageButton::OK, MessageButton::OK, kind);
        r.source = source;
        // The CRLF line break must come out as a single newline in the label.
        r.text = QStringLiteral("Satır bir\r\nSatır iki");
        QList<SystemSound> soundsWhenShown;
        const MessageResult result = showAndInspect(r, [&](QDialog& dialog) {
            // Taking a copy while the dialog is up shows that the sound was requested no later
            // than the showing.
            soundsWhenShown = m_sounds;
            QCOMPARE(dialog.windowTitle(), title);
            QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("simge")) != nullptr, hasIcon);
            auto* text = dialog.findChild<QLabel*>(QStringLiteral("mesaj"));
            QVERIFY(text);
            QCOMPARE(text->text(), QStringLiteral("Satır bir\nSatır iki"));
            QVERIFY(text->wordWrap());
            // The comparison allows up to 10 pixels of Manhattan distance from the centre of the
            // primary screen's available area.
            const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
            // Centred up to the window frame, which is only known once shown.
            QVERIFY((dialog.frameGeometry().center() - centre).manhattanLength() <= 10);
            dialog.findChild<QPushButton*>(QStringLiteral("mrOk"))->click();
        });
        QCOMPARE(result, MessageResult::Ok);
        QCOMPARE(soundsWhenShown, sound ? QList<SystemSound>{*sound} : QList<SystemSound>{});
        // An unchanged list after closing means the sound is played exactly once and not again on
        // close.
        QCOMPARE(m_sounds, soundsWhenShown);
    }

    void buttonsCarryTheirCaptionsInAFixedOrder()
    {
        // All twelve flags are set together, so the test checks the dialog's own fixed order and
        // not the order in which the flags are combined.
        const MessageButtons all = MessageButton::Yes | MessageButton::No | MessageButton::OK | MessageButton::Cancel |
                                   MessageButton::Abort | MessageButton::Retry | MessageButton::Ignore |
                                   MessageButton::All | MessageButton::NoToAll | MessageButton::YesToAll |
                                   MessageButton::Help | MessageButton::Close;
        QStringList shown;
        showAndInspect(request(all, MessageButton::OK), [&](QDialog& dialog) {
            for (const QPushButton* b : buttonRow(dialog))
                shown << b->objectName() + QLatin1Char('=') + b->text();
            // Done with None just closes the dialog, because only the list of captions matters
            // here.
            dialog.done(int(MessageResult::None));
        });
        // The order is fixed whatever the flag order: Yes, YesToAll, No, NoToAll, OK, Abort,
        // Retry, Ignore, All, Cancel, Close, Help.
        const QStringList expected{
            "mrYes=Evet", "mrYesToAll=Tümüne Evet", "mrNo=Hayır",     "mrNoToAll=Tümüne Hayır",
            "mrOk=Tamam", "mrAbort=İptal",          "mrRetry=Tekrar", "mrIgnore=Atla",
            "mrAll=All",  "mrCancel=Vazgeç",        "mrClose=Close",  "mrHelp=Yardım",
        };
        QCOMPARE(shown, expected);
    }

    void clickedButtonGivesItsResult_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<MessageResult>("result");
        QTest::newRow("retry") << "mrRetry" << MessageResult::Retry;
        QTest::newRow("yes to all") << "mrYesToAll" << MessageResult::YesToAll;
        QTest::newRow("help") << "mrHelp" << MessageResult::Help;
        QTest::newRow("close") << "mrClose" << MessageResult::Close;
    }

    void clickedButtonGivesItsResult()
    {
        QFETCH(QString, button);
        QFETCH(MessageResult, result);
        const MessageButtons some = MessageButton::Abort | MessageButton::Retry | MessageButton::YesToAll |
                                    MessageButton::Help | MessageButton::Close;
        // The default is Abort in every row, so a matching result shows that the answer follows
        // the clicked button and not the default.
        QCOMPARE(showAndInspect(request(some, MessageButton::Abort),
                                [&](QDialog& dialog) {
                                    auto* b = dialog.findChild<QPushButton*>(button);
                                    QVERIFY(b);
                                    QTest::mouseClick(b, Qt::LeftButton);
                                }),
                 result);
    }

    void defaultButtonHasFocusAndAnswersEnter_data()
    {
        QTest::addColumn<MessageButtons>("buttons");
        QTest::addColumn<MessageButton>("defaultButton");
        QTest::addColumn<QString>("focused");
        QTest::addColumn<MessageResult>("result");
        QTest::newRow("yes/no, default no") << MessageButtons(MessageButton::Yes | MessageButton::No)
                                            << MessageButton::No << "Hayır" << MessageResult::No;
        QTest::newRow("yes/no, default yes") << MessageButtons(MessageButton::Yes | MessageButton::No)
                                             << MessageButton::Yes << "Evet" << MessageResult::Yes;
        QTest::newRow("ok/cancel, default cancel") << MessageButtons(MessageButton::OK | MessageButton::Cancel)
                                                   << MessageButton::Cancel << "Vazgeç" << MessageResult::Cancel;
        // A default that the dialog does not hold falls back to the first button.
        QTest::newRow("default not held") << MessageButtons(MessageButton::Retry | MessageButton::Ignore)
                                          << MessageButton::Yes << "Tekrar" << MessageResult::Retry;
    }

    void defaultButtonHasFocusAndAnswersEnter()
    {
        QFETCH(MessageButtons, buttons);
        QFETCH(MessageButton, defaultButton);
        QFETCH(QString, focused);
        QFETCH(MessageResult, result);

        const MessageResult answer = showAndInspect(request(buttons, defaultButton), [&](QDialog& dialog) {
            // Focus can land after the dialog becomes the active modal window, so this retries
            // until the QTRY timeout.
            QTRY_VERIFY(QApplication::focusWidget() != nullptr);
            auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
            QVERIFY(button);
            QCOMPARE(button->text(), focused);
            QVERIFY(button->isDefault());
            // It also leads the tab order of the buttons.
            QList<QWidget*> chain;
            // Walks once around the focus chain from the dialog and back to it, keeping only push
            // buttons, so the focused button must come first in tab order.
            for (QWidget* w = dialog.nextInFocusChain(); w != &dialog; w = w->nextInFocusChain())
                if (qobject_cast<QPushButton*>(w))
                    chain.append(w);
            QCOMPARE(chain.value(0), static_cast<QWidget*>(button));
            // Return sent to the dialog activates the default button, which gives the expected
            // result.
            QTest::keyClick(&dialog, Qt::Key_Return);
        });
        QCOMPARE(answer, result);
    }

    void escapeAndClosingTheWindow_data()
    {
        QTest::addColumn<MessageButtons>("buttons");
        QTest::addColumn<bool>("useEscape");
        QTest::addColumn<MessageResult>("result");
        // Escape gives Cancel if that button is present, otherwise No, and a single button gives
        // its own result. The window's close box gives Cancel even when there is no Cancel button.
        QTest::newRow("escape, yes/no/cancel")
            << MessageButtons(MessageButton::Yes | MessageButton::No | MessageButton::Cancel) << true
            << MessageResult::Cancel;
        QTest::newRow("escape, yes/no") << MessageButtons(MessageButton::Yes | MessageButton::No) << true
                                        << MessageResult::No;
        QTest::newRow("escape, single ok") << MessageButtons(MessageButton::OK) << true << MessageResult::Ok;
        QTest::newRow("escape, single retry") << MessageButtons(MessageButton::Retry) << true << MessageResult::Retry;
        // Without a way back Escape does nothing; the helper then closes the dialog itself.
        QTest::newRow("escape, abort/retry/ignore")
            << MessageButtons(MessageButton::Abort | MessageButton::Retry | MessageButton::Ignore) << true << kLeftOpen;
        QTest::newRow("close box, yes/no")
            << MessageButtons(MessageButton::Yes | MessageButton::No) << false << MessageResult::Cancel;
        QTest::newRow("close box, ok") << MessageButtons(MessageButton::OK) << false << MessageResult::Cancel;
    }

    void escapeAndClosingTheWindow()
    {
        QFETCH(MessageButtons, buttons);
        QFETCH(bool, useEscape);
        QFETCH(MessageResult, result);
        const MessageResult answer = showAndInspect(request(buttons, MessageButton::Yes), [&](QDialog& dialog) {
            if (useEscape)
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else
                dialog.close();
        });
        QCOMPARE(answer, result);
    }

    void fontFollowsTheMessageSize_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("styled");
        QTest::newRow("15 pt") << 15 << false;
        QTest::newRow("11 pt") << 11 << false;
        QTest::newRow("15 pt under the application style") << 15 << true;
    }

    void fontFollowsTheMessageSize()
    {
        QFETCH(int, points);
        QFETCH(bool, styled);
        if (styled) {
            // The style must load, and then a rule forcing 7 pt on every label and button is
            // appended on top of it.
            QVERIFY(applyStyle(QStringLiteral("Brivo")));
            // A sheet that sets fonts everywhere must not shrink the message.
            qApp->setStyleSheet(qApp->styleSheet() + QStringLiteral("\nQLabel, QPushButton { font-size: 7pt; }"));
        }
        setMessageFontSize(points);
        showAndInspect(request(MessageButton::Yes | MessageButton::No, MessageButton::No), [&](QDialog& dialog) {
            // Both the message label and every button must carry the configured point size,
            // whatever the sheet says.
            QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("mesaj"))->font().pointSize(), points);
            for (const QPushButton* b : buttonRow(dialog))
                QCOMPARE(b->font().pointSize(), points);
            dialog.done(int(MessageResult::None));
        });
    }

    void hookAnswersAndNothingIsShown()
    {
        QList<MessageRequest> asked;
        // Records every request and answers No without showing anything.
        setMessageHook([&](const MessageRequest& r) {
            asked.append(r);
            return MessageResult::No;
        });
        // Answers any dialog that does appear, so a broken hook fails instead of hanging.
        bool dialogSeen = false;
        // If a dialog does appear, it is answered Yes, which makes the result and dialogSeen
        // expose a bypassed hook.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                dialogSeen = true;
                dialog->done(int(MessageResult::Yes));
            }
        });
        closer.start(10);

        const MessageRequest r{QStringLiteral("Silinsin mi?"), MessageKind::Confirmation,
                               MessageButton::Yes | MessageButton::No, MessageButton::No, MessageSource::Message};
        QCOMPARE(showMessage(r), MessageResult::No);

        QVERIFY(!dialogSeen);
        // Answering through the hook plays no sound.
        QVERIFY(m_sounds.isEmpty());
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].text, r.text);
        QCOMPARE(asked[0].kind, r.kind);
        QCOMPARE(asked[0].buttons, r.buttons);
        QCOMPARE(asked[0].defaultButton, r.defaultButton);

        // An empty hook brings the real dialog back.
        closer.stop();
        // After the hook is cleared the real dialog answers, and an asked count still at 1 shows
        // that the old hook is not called.
        setMessageHook({});
        QCOMPARE(showAndInspect(r, [](QDialog& dialog) { dialog.done(int(MessageResult::Yes)); }), MessageResult::Yes);
        QCOMPARE(asked.size(), 1);
    }

    void dialogIsDeletedAfterwards()
    {
        // QPointer becomes null when its QDialog is destroyed, so being null right after
        // showMessage returns shows that the dialog was already deleted by then.
        QPointer<QDialog> shown;
        showAndInspect(request(MessageButton::OK, MessageButton::OK), [&](QDialog& dialog) {
            shown = &dialog;
            dialog.done(int(MessageResult::Ok));
        });
        QVERIFY(shown.isNull());
    }
};

// QTEST_MAIN creates the QApplication that the widgets need, and the moc include is required
// because a Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestMessageDialog)
#include "test_message_dialog.moc"
