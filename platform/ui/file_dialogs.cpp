#include "file_dialogs.h"

#include "platform/system_hooks.h"

#include <QFileDialog>
#include <QPointer>
#include <QRegularExpression>

#include <functional>

namespace velmora {

namespace {
SaveFileHook& saveHook()
{
    static SaveFileHook hook;
    return hook;
}

OpenFileHook& openHook()
{
    static OpenFileHook hook;
    return hook;
}

// The extension of the filter's first pattern ("Excel (*.xls)" gives "xls"); empty when that
// pattern is not a plain "*.extension".
QString filterSuffix(const QString& filter)
{
    static const QRegularExpression firstPattern(QStringLiteral("\\(\\s*([^\\s)]*)"));
    static const QRegularExpression plainExtension(QStringLiteral("^\\*\\.(\\w+)$"));
    const QRegularExpressionMatch pattern = firstPattern.match(filter);
    if (!pattern.hasMatch())
        return {};
    const QRegularExpressionMatch extension = plainExtension.match(pattern.captured(1));
    return extension.hasMatch() ? extension.captured(1) : QString();
}

// Runs a file dialog from the documents folder and gives the chosen file, or nothing.
QString runFileDialog(QWidget* parent, const QString& caption, const QString& filter, const char* objectName,
                      const std::function<void(QFileDialog&)>& setUp)
{
    const QString folder = systemHooks().documentsFolder ? systemHooks().documentsFolder() : QString();
    QPointer<QFileDialog> dialog = new QFileDialog(parent, caption, folder, filter);
    dialog->setObjectName(QLatin1String(objectName));
    setUp(*dialog);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    // The parent may have closed while the dialog ran, taking the dialog with it.
    if (!dialog)
        return {};
    const QStringList chosen = accepted ? dialog->selectedFiles() : QStringList();
    delete dialog.data();
    return chosen.value(0);
}

} // namespace

QString askSaveFileName(QWidget* parent, const QString& caption, const QString& filter)
{
    if (saveHook())
        return saveHook()(caption, filter);
    return runFileDialog(parent, caption, filter, "KaydetDialog", [&](QFileDialog& dialog) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(filterSuffix(filter));
    });
}

void setSaveFileHook(SaveFileHook hook)
{
    saveHook() = std::move(hook);
}

QString askOpenFileName(QWidget* parent, const QString& caption, const QString& filter)
{
    if (openHook())
        return openHook()(caption, filter);
    return runFileDialog(parent, caption, filter, "AcDialog", [](QFileDialog& dialog) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    });
}

void setOpenFileHook(OpenFileHook hook)
{
    openHook() = std::move(hook);
}

} // namespace velmora
