#include "about_box.h"

#include "appinfo.h"
#include "window_style.h"

#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

// The path is resolved once here, so the product-name label and FormCreate's date lookup always
// refer to the same file.
TAboutBox::TAboutBox(QWidget *parent, const QString &executablePath)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_executablePath(executablePath.isEmpty() ? QCoreApplication::applicationFilePath() : executablePath)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("A propos"));
    setFont(DialogFont(11));
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(colours);
    setFixedSize(298, 218);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setGeometry(8, 8, 281, 161);

    auto label = [this](const char *name, int y, const QString &text) {
        auto *l = new QLabel(text, Panel1);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(8, y, 257, 17);
        return l;
    };
    ProductName = label("ProductName", 16, QFileInfo(m_executablePath).fileName());
    Version = label("Version", 40, QStringLiteral("Version"));
    Copyright =
        label("Copyright", 80,
              QStringLiteral("Copyright © %1 Vorlenta. Tous droits réservés.").arg(QDate::currentDate().year()));
    Copyright->setWordWrap(true);
    Copyright->setGeometry(8, 80, 257, 34);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(120, 178, 65, 33);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

void TAboutBox::FormCreate()
{
    QString text = VersionText(QStringLiteral("Version "));
    QString date;
    // The build date is appended only when FileDateText reports success; otherwise the label keeps
    // the version text alone.
    if (FileDateText(m_executablePath, date))
        text += QStringLiteral(" - Build du ") + date;
    Version->setText(text);
}
