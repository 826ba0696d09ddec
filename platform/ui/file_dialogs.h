#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace velmora {

// Asks where to save a file; empty when the user cancels. `filter` is in Qt's form, e.g.
// "Excel (*.xls)". The dialog starts in the user's documents folder, and a name typed without an
// extension gets the one of the filter's first pattern, before the dialog asks about overwriting.
// Tests replace the dialog with a hook that gets the caption and filter and answers a path.
QString askSaveFileName(QWidget* parent, const QString& caption, const QString& filter);
using SaveFileHook = std::function<QString(const QString& caption, const QString& filter)>;
void setSaveFileHook(SaveFileHook hook); // an empty hook restores the real dialog

// Asks for an existing file to open; empty when the user cancels. The dialog starts in the user's
// documents folder. Tests replace it with a hook in the same way.
QString askOpenFileName(QWidget* parent, const QString& caption, const QString& filter);
using OpenFileHook = std::function<QString(const QString& caption, const QString& filter)>;
void setOpenFileHook(OpenFileHook hook); // an empty hook restores the real dialog

} // namespace velmora
