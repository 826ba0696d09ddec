/*
 * Checks that applyStyle installs a named style sheet without raising any message, and that an
 * unknown name returns false, raises one error message naming it and leaves the application's
 * style sheet and QStyle as they were. init installs a message hook that records each request and
 * answers Ok, and clears the style sheet so every case starts plain; cleanup removes the hook.
 */
#include "platform/ui/message_dialog.h"
#include "platform/ui/style.h"

#include <QApplication>
#include <QStyle>
#include <QTest>

using namespace velmora;

class TestStyle : public QObject {
    Q_OBJECT

    QList<MessageRequest> m_messages;

private slots:
    void init()
    {
        m_messages.clear();
        // Answering Ok stands for the user pressing the only button, so no dialog waits for input
        // during the run.
        setMessageHook([this](const MessageRequest& r) {
            m_messages.append(r);
            return MessageResult::Ok;
        });
        qApp->setStyleSheet(QString());
    }

    void cleanup() { setMessageHook({}); }

    void brivoIsApplied()
    {
        QVERIFY(applyStyle(QStringLiteral("Brivo")));

        QVERIFY(m_messages.isEmpty());
        QVERIFY(qApp->styleSheet().contains(QLatin1String("QHeaderView::section")));
    }

    void missingStyleIsReportedAndTheLookKept()
    {
        const QString before = QStringLiteral("QLabel { color: #123456; }");
        qApp->setStyleSheet(before);
        QStyle* styleBefore = QApplication::style();

        QVERIFY(!applyStyle(QStringLiteral("Yok")));

        // The look is kept only if both the sheet text and the QStyle object are the ones set
        // before the failed call.
        QCOMPARE(qApp->styleSheet(), before);
        QCOMPARE(QApplication::style(), styleBefore);
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages[0].kind, MessageKind::Error);
        QCOMPARE(m_messages[0].buttons, MessageButtons(MessageButton::OK));
        QVERIFY(m_messages[0].text.contains(QLatin1String("Yok")));
    }
};

QTEST_MAIN(TestStyle)
#include "test_style.moc"
