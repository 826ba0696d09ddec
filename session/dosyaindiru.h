#pragma once

#include <QDialog>

class QLabel;

// The update window: tells the user that a newer version is out, which version runs, and where
// the installer comes from. It neither downloads nor starts the installer.
class Tdosyaindir : public QDialog {
    Q_OBJECT
public:
    Tdosyaindir(QWidget* parent, int sunucuSurumu);

    QLabel* Label1 = nullptr;
};
