/*
 * Builds the date dialog: two calendar pickers start at today, "Seç" accepts it, and a caller may
 * call tekTarih before showing it, then read the chosen days through tarih1 and tarih2.
 */
#include "tarihsecu.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

Ttarihsec::Ttarihsec(QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("tarihsec"));
    setWindowTitle(QStringLiteral("Tarih Seç"));
    QFont yazi(QStringLiteral("Tahoma"));
    yazi.setPixelSize(13);
    yazi.setBold(true);
    setFont(yazi);
    setFixedSize(366, 160);

    // Each picker shows only the day, as dd.MM.yyyy, with a drop-down calendar.
    auto tarihKutusu = [this](const char* ad) {
        auto* kutu = new QDateEdit(this);
        kutu->setObjectName(QLatin1String(ad));
        kutu->setCalendarPopup(true);
        kutu->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        return kutu;
    };
    Label1 = new QLabel(QStringLiteral("Tarih 1:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    DateTimePicker1 = tarihKutusu("DateTimePicker1");
    Label2 = new QLabel(QStringLiteral("Tarih 2:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    DateTimePicker2 = tarihKutusu("DateTimePicker2");
    Button1 = new QPushButton(QStringLiteral("Seç"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setFixedSize(258, 41);
    // As the default button it also takes Enter pressed inside a picker, so Enter accepts the
    // dialog.
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);

    auto* duzen = new QGridLayout(this);
    duzen->addWidget(Label1, 0, 0);
    duzen->addWidget(DateTimePicker1, 0, 1);
    duzen->addWidget(Label2, 1, 0);
    duzen->addWidget(DateTimePicker2, 1, 1);
    duzen->addWidget(Button1, 2, 0, 1, 2, Qt::AlignHCenter);
    // Runs last because it sets the dates of the pickers created above.
    FormCreate();
}

void Ttarihsec::FormCreate()
{
    DateTimePicker1->setDate(QDate::currentDate());
    DateTimePicker2->setDate(QDate::currentDate());
}

void Ttarihsec::tekTarih()
{
    // Only hides them: tarih2 still returns the second picker's date, today unless it was changed.
    Label2->hide();
    DateTimePicker2->hide();
}

QDate Ttarihsec::tarih1() const
{
    return DateTimePicker1->date();
}

QDate Ttarihsec::tarih2() const
{
    return DateTimePicker2->date();
}
