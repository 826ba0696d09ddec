/*
 * Drives the real save dialog behind askSaveFileName with a timer that finds the active modal
 * QFileDialog and answers it. The tests check that the dialog opens in the documents folder from
 * systemHooks and offers the filter as one entry. They also check that a bare typed name gets the
 * filter's first extension and that cancel gives an empty name. A save-file hook, once set,
 * answers in place of the dialog and receives the caption and filter. init points the documents
 * folder at a temporary directory, and cleanup restores it and clears the hook.
 */
#include "platform/system_hooks.h"
#include "platform/ui/file_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace velmora;

class TestFileDialogs : public QObject {
    Q_OBJECT

    QTemporaryDir m_documents;

    // Runs the real save dialog; `answer` gets it once it is the active modal window and
    // should close it. A dialog left open is rejected, so a failed check never hangs the test.
    QString askAndAnswer(const QString& filter, const std::function<void(QFileDialog&)>& answer)
    {
        // askSaveFileName does not return until the dialog closes, so the polling timer has to
        // fire inside the dialog's own event loop.
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // The timer is stopped before answer runs, so a later tick cannot answer the same
            // dialog twice.
            poll.stop();
            answer(*dialog);
            if (dialog->isVisible())
                dialog->reject();
        });
        poll.start();
        return askSaveFileName(nullptr, QStringLiteral("Excel Kaydet"), filter);
    }

private slots:
    void init()
    {
        QVERIFY(m_documents.isValid());
        const QString folder = m_documents.path();
        systemHooks().documentsFolder = [folder] { return folder; };
    }

    void cleanup()
    {
        systemHooks().documentsFolder = defaultSystemHooks().documentsFolder;
        setSaveFileHook({});
    }

    // The typed name gets the extension of the filter's first plain pattern when it has none.
    void typedNameGetsTheFilterExtension_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        // A name that already has the extension keeps its own case, as in sepet.XLS. "(*)" has no
        // plain extension, so nothing is added to notlar.
        QTest::newRow("no extension") << "Excel (*.xls)"
                                      << "sepet"
                                      << "sepet.xls";
        QTest::newRow("own extension") << "Excel (*.xls)"
                                       << "sepet.XLS"
                                       << "sepet.XLS";
        QTest::newRow("first of several") << "Resim (*.png *.jpg)"
                                          << "logo"
                                          << "logo.png";
        QTest::newRow("any file") << "Tüm dosyalar (*)"
                                  << "notlar"
                                  << "notlar";
    }

    void typedNameGetsTheFilterExtension()
    {
        QFETCH(QString, filter);
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        QString folder;
        QStringList filters;
        const QString chosen = askAndAnswer(filter, [&](QFileDialog& dialog) {
            folder = dialog.directory().absolutePath();
            filters = dialog.nameFilters();
            // fileNameEdit is the object name of the file-name line edit inside the widget-based
            // QFileDialog. Return in it accepts the typed name.
            auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(typed);
            QTest::keyClick(name, Qt::Key_Return);
        });
        // It opens in the documents folder and offers the filter as one entry.
        QCOMPARE(folder, QDir(m_documents.path()).absolutePath());
        QCOMPARE(filters, QStringList{filter});
        QCOMPARE(chosen, QDir(m_documents.path()).absoluteFilePath(saved));
    }

    void cancelGivesAnEmptyName()
    {
        // Rejecting the dialog returns an empty string.
        QVERIFY(askAndAnswer(QStringLiteral("Excel (*.xls)"), [](QFileDialog& dialog) { dialog.reject(); }).isEmpty());
    }

    void hookAnswersInsteadOfTheDialog()
    {
        QStringList asked;
        setSaveFileHook([&](const QString& caption, const QString& filter) {
            asked << caption << filter;
            // The hook's return value comes back from askSaveFileName unchanged, and no dialog
            // opens.
            return QStringLiteral("/tmp/x");
        });
        QCOMPARE(askSaveFileName(nullptr, QStringLiteral("Excel Kaydet"), QStringLiteral("Excel (*.xls)")),
                 QStringLiteral("/tmp/x"));
        QCOMPARE(asked, (QStringList{QStringLiteral("Excel Kaydet"), QStringLiteral("Excel (*.xls)")}));
    }
};

QTEST_MAIN(TestFileDialogs)
#include "test_file_dialogs.moc"
