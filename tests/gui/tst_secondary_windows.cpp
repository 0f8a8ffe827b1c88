/*
 * Qt Test cases for the secondary windows of the main form: the about box, the progress window,
 * and the fonts of every window. The about-version test builds a TAboutBox directly. Every other
 * test starts a TMainForm through a TFormFixture and drives it only through its public methods.
 * The about box's Version label gains the executable's modification date in FormCreate. The
 * progress window opens with InitMessageForm, moves with OnReceiveBloc and closes with
 * HideMessageForm, and later calls expect the earlier ones to have run.
 */
#include "about_box.h"
#include "control.h"
#include "endpoints.h"
#include "gui_fixture.h"
#include "login_form.h"
#include "net_config.h"
#include "progress_box.h"
#include "test_registry.h"

#include <QFontDatabase>
#include <QFontInfo>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace tst_secondary_windows {
namespace {

class TstSecondaryWindows : public QObject
{
    Q_OBJECT

private slots:
    // The French locale puts the day first, so 31 January 2025 09:05 prints as "31/01/2025
    // 09:05:00". It is set once for the whole run.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::French, QLocale::France)); }
    void init() { ClearModes(); }
    void cleanup() { ClearModes(); }

    void aboutVersionLabel_data()
    {
        QTest::addColumn<QDateTime>("fileDate"); // invalid: the file does not exist
        QTest::addColumn<QString>("buildPart");
        QTest::newRow("with date") << QDateTime(QDate(2025, 1, 31), QTime(9, 5, 0))
                                   << QStringLiteral(" - Build du 31/01/2025 09:05:00");
        // With an invalid date no file is written at the path, and the label must then carry no
        // build part at all.
        QTest::newRow("executable not found") << QDateTime() << QString();
    }
    void aboutVersionLabel()
    {
        QFETCH(QDateTime, fileDate);
        QFETCH(QString, buildPart);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Orvandel.exe"));
        if (fileDate.isValid()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The file is created only for a valid date, and setFileTime needs it open for
            // writing.
            QVERIFY(file.setFileTime(fileDate, QFileDevice::FileModificationTime));
        }
        TAboutBox box(nullptr, path);
        QCOMPARE(box.windowTitle(), QStringLiteral("A propos"));
        QCOMPARE(box.ProductName->text(), QStringLiteral("Orvandel.exe"));
        QCOMPARE(box.Version->text(), QStringLiteral("Version")); // until it is shown
        box.FormCreate();
        // BuiltVersion() supplies the version. buildPart is empty in the row without an
        // executable, so the label is then "Version " plus the version alone.
        QCOMPARE(box.Version->text(), QStringLiteral("Version ") + BuiltVersion() + buildPart);
        QVERIFY(!box.Copyright->text().isEmpty());
        QVERIFY(box.OKButton->isDefault());
    }

    // HelpAbout reads the date afresh at every showing and OK closes the box.
    void helpAboutShowsTheBoxModally()
    {
        TFormFixture fixture;
        const QString executable = fixture.AppDir.filePath(QStringLiteral("prog"));
        QFile file(executable);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.setFileTime(QDateTime(QDate(2020, 2, 2), QTime(2, 2, 2)), QFileDevice::FileModificationTime));
        TMainForm &form = fixture.Start({}, {}, executable);
        QVERIFY(!form.AboutBox()->isVisible());

        // The date is changed after Start. Seeing the 2021 date at the end therefore shows the
        // date is read when the box is shown, not when the form starts.
        QVERIFY(file.setFileTime(QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7)), QFileDevice::FileModificationTime));
        file.close();
        bool wasModal = false;
        // The zero-delay timer fires inside the box's modal loop, where it can check modality and
        // click OK. The test expects trigger() to return only after that click.
        QTimer::singleShot(0, this, [&] {
            wasModal = QApplication::activeModalWidget() == form.AboutBox();
            QTest::mouseClick(form.AboutBox()->OKButton, Qt::LeftButton);
        });
        Control<QAction>(form, "HelpAbout")->trigger();
        QVERIFY(wasModal);
        QVERIFY(!form.AboutBox()->isVisible());
        QCOMPARE(form.AboutBox()->result(), int(QDialog::Accepted));
        QVERIFY(form.AboutBox()->Version->text().endsWith(QStringLiteral(" - Build du 04/03/2021 05:06:07")));
    }

    // Every window is drawn in outline fonts. A font made of bitmaps (as
    // the MS Sans Serif that Wine ships) keeps its few pixel sizes when the
    // screen is scaled by 2 while the layout doubles: tiny, spread-out text.
    void fontsScaleWithTheScreen()
    {
        TFormFixture fixture;
        TMainForm &form = fixture.Start();
        TNetConfig session;
        const TWebService service;
        TFormLogin login(&form, form.Settings(), session, service, fixture.Store);
        // The login form is built only for this check, from a fresh TNetConfig and TWebService.
        for (QWidget *window : std::initializer_list<QWidget *>{&form, form.AboutBox(), form.ProgressBox(), &login}) {
            QList<QWidget *> widgets = window->findChildren<QWidget *>();
            // The window itself is checked along with all its descendants.
            widgets.prepend(window);
            for (const QWidget *widget : widgets) {
                // QFontInfo reports the font actually resolved. A request that falls back to a
                // bitmap family is therefore caught.
                const QFontInfo font(widget->font());
                QVERIFY2(QFontDatabase::isSmoothlyScalable(font.family(), font.styleName()),
                         qPrintable(window->objectName() + QLatin1Char('/') + widget->objectName()
                                    + QStringLiteral(": ") + font.family()));
            }
        }
    }

    void progressWindowShowsWithoutBlocking()
    {
        TFormFixture fixture;
        TMainForm &form = fixture.Start();
        form.show();
        // The form must be exposed so that both frame geometries are real for the centring check
        // below.
        QVERIFY(QTest::qWaitForWindowExposed(&form, 30000));
        TProgressBox *box = form.ProgressBox();
        QVERIFY(!box->isVisible());
        QCOMPARE(box->windowTitle(), QStringLiteral("Loading..."));
        QVERIFY(!(box->windowFlags() & Qt::WindowCloseButtonHint));

        form.InitMessageForm(QStringLiteral("Get Config"));
        QVERIFY(box->isVisible());
        QVERIFY(!box->isModal());
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(box->LabelFile->text(), QStringLiteral("Get Config"));
        QCOMPARE(box->ProgressBarFile->value(), 0);
        // One pixel of slack allows for rounding when the two frame sizes differ by an odd amount.
        QVERIFY(qAbs(box->frameGeometry().center().x() - form.frameGeometry().center().x()) <= 1);
        QVERIFY(qAbs(box->frameGeometry().center().y() - form.frameGeometry().center().y()) <= 1);

        // Position 3 of 8 blocks. The bar takes 8 as its maximum and 3 as its value.
        form.OnReceiveBloc(3, 8);
        QCOMPARE(box->ProgressBarFile->maximum(), 8);
        QCOMPARE(box->ProgressBarFile->value(), 3);

        // Shown again without being hidden: new text, empty bar.
        form.InitMessageForm(QStringLiteral("Load Config"));
        QCOMPARE(box->LabelFile->text(), QStringLiteral("Load Config"));
        QCOMPARE(box->ProgressBarFile->value(), 0);
        QVERIFY(box->isVisible());

        // The box must stay visible after Escape.
        QTest::keyClick(box, Qt::Key_Escape); // not a dialog that Escape dismisses
        QVERIFY(box->isVisible());

        form.HideMessageForm();
        QVERIFY(!box->isVisible());
    }

    // Quitting while a transfer shows the box is not held up by it.
    void progressWindowDoesNotBlockQuitting()
    {
        TFormFixture fixture;
        TMainForm &form = fixture.Start();
        form.show();
        form.InitMessageForm(QStringLiteral("Load Config"));
        QVERIFY(form.ProgressBox()->isVisible());
        // Closing every window is expected to hide the box, hide the form, and leave a close
        // request on the scanner's controller.
        QApplication::closeAllWindows();
        QVERIFY(!form.ProgressBox()->isVisible());
        QVERIFY(!form.isVisible());
        QVERIFY(form.Scanner().Controller().CloseRequested());
    }

    void progressPositions_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("shownValue");
        QTest::addColumn<int>("shownMaximum");
        QTest::newRow("within") << 2 << 5 << 2 << 5;
        QTest::newRow("at the end") << 5 << 5 << 5 << 5;
        // A position beyond the maximum is clamped: 7 of 5 shows a full bar, 5 of 5.
        QTest::newRow("above the maximum: full") << 7 << 5 << 5 << 5;
        // A maximum of 0 would leave minimum and maximum both 0, which QProgressBar draws as a
        // busy bar. So 1 of 0 must show as 1 of 1.
        QTest::newRow("no blocks: not a busy bar") << 1 << 0 << 1 << 1;
        // A negative position is clamped to 0 and the maximum of 4 is kept.
        QTest::newRow("negative position") << -3 << 4 << 0 << 4;
    }
    void progressPositions()
    {
        QFETCH(int, position);
        QFETCH(int, maximum);
        TFormFixture fixture;
        TMainForm &form = fixture.Start();
        form.InitMessageForm(QStringLiteral("Get Scan Infos"));
        form.OnReceiveBloc(position, maximum);
        QProgressBar *bar = form.ProgressBox()->ProgressBarFile;
        // QTEST compares the value with the "shownValue" column of the current row.
        QTEST(bar->value(), "shownValue");
        QTEST(bar->maximum(), "shownMaximum");
        QCOMPARE(bar->minimum(), 0);
        form.HideMessageForm();
    }

    void progressWhileHiddenChangesNothing()
    {
        TFormFixture fixture;
        TMainForm &form = fixture.Start();
        form.InitMessageForm(QStringLiteral("Get Config"));
        form.OnReceiveBloc(2, 10);
        form.HideMessageForm();
        // This call comes after the box is hidden, so the bar must keep its last 2 of 10.
        form.OnReceiveBloc(9, 40);
        QCOMPARE(form.ProgressBox()->ProgressBarFile->value(), 2);
        QCOMPARE(form.ProgressBox()->ProgressBarFile->maximum(), 10);
    }
};

ORVANDEL_TEST_MAIN(TstSecondaryWindows)

} // namespace
} // namespace tst_secondary_windows

#include "tst_secondary_windows.moc"
