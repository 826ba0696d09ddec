#pragma once

#include "platform/data_set.h"

#include <QDialog>

class QPushButton;

namespace velmora {
class GridView;
class ServerConnection;
} // namespace velmora

// "Evrak Ayrıntı": the entries of a collection or payment of the statement.
class Tayrinti_tahsilat : public QDialog {
    Q_OBJECT
public:
    explicit Tayrinti_tahsilat(QWidget* owner);

    // Loads the entries on the main connection and shows the window modally; it opens empty when
    // the connection cannot be made.
    static void Ac(QWidget* owner, velmora::ServerConnection& bagc, int idno);

    void EnIyile();

private:
    velmora::DataSet TAH;
    velmora::GridView* cxGrid2 = nullptr;
    QPushButton* Kapat = nullptr;
    QPushButton* Button2 = nullptr;
};
