#include "main_window.h"

#include "about_box.h"
#include "appinfo.h"
#include "field_checks.h"
#include "file_commands.h"
#include "icons.h"
#include "log.h"
#include "port_search.h"
#include "progress_box.h"
#include "window_layout.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <algorithm>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyledItemDelegate>
#include <QTextOption>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

// ---------------------------------------------------------------------------
// Fonts and help texts

namespace {
// Folders where Linux systems keep the fonts that Wine ships.
const char *const kWineFontDirs[] = {"/usr/share/wine/fonts/", "/usr/lib/wine/fonts/",
                                     "/opt/wine-stable/share/wine/fonts/"};

bool EnsureFamily(const QString &family, const QStringList &files)
{
    if (QFontDatabase::families().contains(family, Qt::CaseInsensitive))
        return true;
    bool loaded = false;
    for (const char *dir : kWineFontDirs)
        for (const QString &file : files)
            if (QFontDatabase::addApplicationFont(QLatin1String(dir) + file) >= 0)
                loaded = true;
    return loaded;
}

QFont FontOf(const QString &family, const QStringList &files, int pixelSize)
{
    static QHash<QString, bool> known;
    if (!known.contains(family))
        known.insert(family, EnsureFamily(family, files));
    QFont font;
    // The stand-ins are common sans fonts no wider than Tahoma, so that the
    // fixed field places still hold every caption (plain DejaVu Sans and
    // Verdana are about a tenth wider and would clip some).
    font.setFamilies({family, QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(pixelSize);
    return font;
}
} // namespace

QFont WindowFont(int pixelSize)
{
    return FontOf(QStringLiteral("Tahoma"), {QStringLiteral("tahoma.ttf"), QStringLiteral("tahomabd.ttf")},
                  pixelSize);
}

QFont DialogFont(int pixelSize)
{
    return FontOf(QStringLiteral("MS Sans Serif"), {QStringLiteral("ms_sans_serif.ttf")}, pixelSize);
}

QString ShortHint(const QString &hint)
{
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.left(bar);
}

QString LongHint(const QString &hint)
{
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.mid(bar + 1);
}

namespace {
// Fixed heights of the bars that the layout counts with.
constexpr int kToolBarHeight = 30;
constexpr int kTopBarHeight = 26;
constexpr int kStatusBarHeight = 22;
constexpr int kRow = 22; // height of a field row's controls

const char *const kTag = "Tag";
const char *const kCategory = "Category";

void SetHelp(QWidget *widget, const QString &hint)
{
    widget->setToolTip(ShortHint(hint));
    widget->setStatusTip(LongHint(hint));
}

void SetHelp(QAction *action, const QString &hint)
{
    action->setToolTip(ShortHint(hint));
    action->setStatusTip(LongHint(hint));
}

// The central widget: tool bar and top bar aligned to the top, the status
// bar to the bottom, the groups placed by UpdateWindows.
class TClientArea final : public QWidget
{
public:
    using QWidget::QWidget;
    QWidget *Top1 = nullptr;
    QWidget *Top2 = nullptr;
    QWidget *Bottom = nullptr;

protected:
    void resizeEvent(QResizeEvent *) override
    {
        if (Top1)
            Top1->setGeometry(0, 0, width(), kToolBarHeight);
        if (Top2)
            Top2->setGeometry(0, kToolBarHeight, width(), kTopBarHeight);
        if (Bottom)
            Bottom->setGeometry(0, height() - kStatusBarHeight, width(), kStatusBarHeight);
    }
};

// Lines "label<TAB>value" with tab stops every 50 pixels, 16 pixels high.
class TTabListDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        opt.text.clear();
        const QWidget *widget = opt.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

        QTextOption textOption(Qt::AlignLeft | Qt::AlignVCenter);
        textOption.setTabStopDistance(50);
        textOption.setWrapMode(QTextOption::NoWrap);
        painter->save();
        painter->setFont(opt.font);
        painter->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                             : QPalette::Text));
        painter->drawText(QRectF(opt.rect.adjusted(3, 0, -2, 0)), text, textOption);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), 16};
    }
};
} // namespace

// ---------------------------------------------------------------------------
// Construction

TMainForm::TMainForm(TMainFormOptions options, QWidget *parent)
    : QMainWindow(parent)
    , m_options(std::move(options))
    , m_hooks(m_options.Hooks)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowIcon(AppIcon(TIconId::Application));
    setFont(WindowFont(11));

    auto *client = new TClientArea(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    m_client = client;
    setCentralWidget(m_client);

    BuildActions();
    BuildMenu();
    BuildToolBar();
    BuildTopBar();
    BuildGroups();

    StatusBar = new QStatusBar(m_client);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    StatusBar->setFont(WindowFont(11));
    StatusBar->setFixedHeight(kStatusBarHeight);
    client->Top1 = ToolBar1;
    client->Top2 = Panel1;
    client->Bottom = StatusBar;

    TimerBlinkMessage = new QTimer(this);
    TimerBlinkMessage->setObjectName(QStringLiteral("TimerBlinkMessage"));
    TimerBlinkMessage->setInterval(500);
    connect(TimerBlinkMessage, &QTimer::timeout, this, &TMainForm::TimerBlinkMessageTimer);

    // "*.*" of Windows would miss names without a dot here.
    const QString allFiles = QStringLiteral("Tous les fichiers (*)");
    OpenDialog = new QFileDialog(this, QString(), QString(), allFiles);
    OpenDialog->setObjectName(QStringLiteral("OpenDialog"));
    OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog->setFileMode(QFileDialog::ExistingFile);
    SaveDialog = new QFileDialog(this, QString(), QString(), allFiles);
    SaveDialog->setObjectName(QStringLiteral("SaveDialog"));
    SaveDialog->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog->setFileMode(QFileDialog::AnyFile);

    // The window's size follows the client size that UpdateWindows sets.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    RunFileDialog = [](QFileDialog &dialog) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().constFirst();
    };
    ConnectFieldHandlers();
    // The window fills and sets its own fields unless the caller watches
    // these steps.
    if (!m_hooks.FillChoiceLists)
        m_hooks.FillChoiceLists = [](TMainForm &form) { form.FillChoiceLists(); };
    if (!m_hooks.InitFormValues)
        m_hooks.InitFormValues = [](TMainForm &form) { form.InitFormValues(); };

    FormCreate();

    m_aboutBox = new TAboutBox(this, m_options.ExecutablePath);
    m_progressBox = new TProgressBox(this);

    // Centred on the desktop.
    layout()->activate();
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect desktop = screen->availableGeometry();
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(desktop.center());
        // A desktop smaller than the window keeps its top-left corner in view.
        move(qMax(desktop.left(), frame.left()), qMax(desktop.top(), frame.top()));
    }
}

TMainForm::~TMainForm()
{
    // Focus and clipboard keep signalling while the widgets are torn down,
    // when this is no longer a TMainForm.
    qApp->disconnect(this);
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->disconnect(this);
    FormDestroy();
}

void TMainForm::BuildActions()
{
    auto make = [this](QAction *&action, const char *name, const char *category, const QString &caption,
                       const QString &hint, const QKeySequence &shortcut, TIconId icon, bool withIcon = true) {
        action = new QAction(caption, this);
        action->setObjectName(QLatin1String(name));
        action->setProperty(kCategory, QString::fromUtf8(category));
        SetHelp(action, hint);
        action->setShortcut(shortcut);
        if (withIcon)
            action->setIcon(AppIcon(icon));
        addAction(action); // shortcuts work wherever the focus is in the window
    };
    make(FileNew, "FileNew", "Fichier", QStringLiteral("&Nouveau"), QStringLiteral("Nouveau|Créer un nouveau fichier"),
         QKeySequence(Qt::CTRL | Qt::Key_N), TIconId::New);
    make(FileOpen, "FileOpen", "Fichier", QStringLiteral("&Ouvrir"), QStringLiteral("Ouvrir|Ouvrir un fichier"),
         QKeySequence(Qt::CTRL | Qt::Key_O), TIconId::Open);
    make(FileSave, "FileSave", "Fichier", QStringLiteral("&Enregistrer"),
         QStringLiteral("Enregistrer|Enregistrer le fichier en cours"), QKeySequence(Qt::CTRL | Qt::Key_S),
         TIconId::Save);
    make(FileDownload, "FileDownload", "Fichier", QStringLiteral("&Download..."),
         QStringLiteral("Dowload|Download le fichier de la base de données"), QKeySequence(Qt::CTRL | Qt::Key_D),
         TIconId::Download);
    make(FileUpload, "FileUpload", "Fichier", QStringLiteral("&Upload..."),
         QStringLiteral("Upload|Upload le fichier dans la base de données"), QKeySequence(Qt::CTRL | Qt::Key_U),
         TIconId::Upload);
    make(FileExit, "FileExit", "Fichier", QStringLiteral("&Quitter"), QStringLiteral("Quitter|Quitter l'application"),
         QKeySequence(Qt::CTRL | Qt::Key_Q), TIconId::Exit);
    make(EditCut1, "EditCut1", "Edition", QStringLiteral("Cou&per"),
         QStringLiteral("Couper|Couper la sélection et la mettre dans le Presse-papiers"),
         QKeySequence(Qt::CTRL | Qt::Key_X), TIconId::New, false);
    make(EditCopy1, "EditCopy1", "Edition", QStringLiteral("&Copier"),
         QStringLiteral("Copier|Copier la sélection et la mettre dans le Presse-papiers"),
         QKeySequence(Qt::CTRL | Qt::Key_C), TIconId::New, false);
    make(EditPaste1, "EditPaste1", "Edition", QStringLiteral("Co&ller"),
         QStringLiteral("Coller|Insérer le contenu du Presse-papiers"), QKeySequence(Qt::CTRL | Qt::Key_V),
         TIconId::New, false);
    make(HelpAbout, "HelpAbout", "Aide", QStringLiteral("&A propos..."),
         QStringLiteral("A propos|Afficher des informations sur le programme, le numéro de version et le copyright"),
         QKeySequence(), TIconId::About);
    make(ScanConnect, "ScanConnect", "Douchette", QStringLiteral("Connec&ter"),
         QStringLiteral("Connecter|Connecter la douchette"), QKeySequence(), TIconId::Connect);
    make(ScanGetConfig, "ScanGetConfig", "Douchette", QStringLiteral("&Récupérer Config"),
         QStringLiteral("Récupérer config|Récupérer la config de la douchette"), QKeySequence(), TIconId::GetConfig);
    make(ScanLoadConfig, "ScanLoadConfig", "Douchette", QStringLiteral("&Charger Config"),
         QStringLiteral("Charger config|Charger la config dans la douchette "), QKeySequence(), TIconId::LoadConfig);
    make(ScanGetInfos, "ScanGetInfos", "Douchette", QStringLiteral("Infos Douchette"),
         QStringLiteral("Infos Douchette|Récupérer les infos de la douchette"), QKeySequence(), TIconId::GetInfos);

    connect(FileExit, &QAction::triggered, this, &TMainForm::FileExitExecute);
    connect(HelpAbout, &QAction::triggered, this, &TMainForm::HelpAboutExecute);

    // The standard edit actions act on the focused edit field (a line edit
    // or the edit part of an editable drop-down).
    auto focusedEdit = []() -> QLineEdit * {
        QWidget *focus = QApplication::focusWidget();
        if (auto *edit = qobject_cast<QLineEdit *>(focus))
            return edit;
        if (auto *combo = qobject_cast<QComboBox *>(focus))
            return combo->lineEdit();
        return nullptr;
    };
    connect(EditCut1, &QAction::triggered, this, [focusedEdit] {
        if (QLineEdit *edit = focusedEdit())
            edit->cut();
    });
    connect(EditCopy1, &QAction::triggered, this, [focusedEdit] {
        if (QLineEdit *edit = focusedEdit())
            edit->copy();
    });
    connect(EditPaste1, &QAction::triggered, this, [focusedEdit] {
        QLineEdit *edit = focusedEdit();
        if (!edit)
            return;
        if (!TypingAllows(edit, QGuiApplication::clipboard()->text()))
            return;
        edit->paste();
    });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        for (QWidget *w : {old, now}) {
            QLineEdit *edit = qobject_cast<QLineEdit *>(w);
            if (!edit)
                if (auto *combo = qobject_cast<QComboBox *>(w))
                    edit = combo->lineEdit();
            if (edit && isAncestorOf(edit))
                connect(edit, &QLineEdit::selectionChanged, this, &TMainForm::UpdateEditActions,
                        Qt::UniqueConnection);
        }
        UpdateEditActions();
    });
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        connect(clipboard, &QClipboard::dataChanged, this, &TMainForm::UpdateEditActions);
    EditCut1->setEnabled(false);
    EditCopy1->setEnabled(false);
    UpdateEditActions();
}

void TMainForm::UpdateEditActions()
{
    QLineEdit *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    if (!edit)
        if (auto *combo = qobject_cast<QComboBox *>(QApplication::focusWidget()))
            edit = combo->lineEdit();
    if (edit && !isAncestorOf(edit))
        edit = nullptr;
    const bool selected = edit && edit->hasSelectedText() && edit->echoMode() == QLineEdit::Normal;
    EditCut1->setEnabled(selected && !edit->isReadOnly());
    EditCopy1->setEnabled(selected);
    const QClipboard *clipboard = QGuiApplication::clipboard();
    const bool hasText = clipboard && clipboard->mimeData() && clipboard->mimeData()->hasText();
    EditPaste1->setEnabled(edit && !edit->isReadOnly() && hasText);
}

namespace {
// A menu item that mirrors an action (caption, help, icon, shortcut shown,
// enabled state) under its own name, and runs it when chosen. The shortcut
// itself stays on the action, so that it is never registered twice.
QAction *MenuItem(QMenu *menu, const char *name, QAction *source, const QString &caption = {})
{
    auto *item = new QAction(menu);
    item->setObjectName(QLatin1String(name));
    auto sync = [item, source, caption] {
        QString text = caption.isEmpty() ? source->text() : caption;
        if (!source->shortcut().isEmpty())
            text += QLatin1Char('\t') + source->shortcut().toString(QKeySequence::NativeText);
        item->setText(text);
        item->setToolTip(source->toolTip());
        item->setStatusTip(source->statusTip());
        item->setIcon(source->icon());
        item->setEnabled(source->isEnabled());
        item->setVisible(source->isVisible());
    };
    sync();
    QObject::connect(source, &QAction::changed, item, sync);
    QObject::connect(item, &QAction::triggered, source, [source] { source->trigger(); });
    menu->addAction(item);
    return item;
}

// A menu item bound to no action.
QAction *PlainItem(QMenu *menu, const char *name, const QString &caption, const QKeySequence &shortcut)
{
    auto *item = new QAction(caption + QLatin1Char('\t') + shortcut.toString(QKeySequence::NativeText), menu);
    item->setObjectName(QLatin1String(name));
    menu->addAction(item);
    return item;
}
} // namespace

void TMainForm::BuildMenu()
{
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    setMenuBar(MainMenu1);

    QMenu *file = MainMenu1->addMenu(QStringLiteral("&Fichier"));
    file->setObjectName(QStringLiteral("File1"));
    file->menuAction()->setStatusTip(QStringLiteral("Commandes liées aux fichiers"));
    FileNewItem = MenuItem(file, "FileNewItem", FileNew);
    file->addSeparator();
    FileOpenItem = MenuItem(file, "FileOpenItem", FileOpen, QStringLiteral("&Ouvrir..."));
    FileSaveItem = MenuItem(file, "FileSaveItem", FileSave, QStringLiteral("&Enregistrer..."));
    file->addSeparator();
    FileDownloadItem = PlainItem(file, "FileDownloadItem", QStringLiteral("&Download..."),
                                 QKeySequence(Qt::CTRL | Qt::Key_D));
    FileUploadItem = PlainItem(file, "FileUploadItem", QStringLiteral("&Upload..."),
                               QKeySequence(Qt::CTRL | Qt::Key_U));
    FileDownloadItem->setEnabled(false);
    FileUploadItem->setEnabled(false);
    file->addSeparator();
    FileExitItem = MenuItem(file, "FileExitItem", FileExit);

    QMenu *scanner = MainMenu1->addMenu(QStringLiteral("&Douchette"));
    scanner->setObjectName(QStringLiteral("Douchette1"));
    Connect1 = MenuItem(scanner, "Connect1", ScanConnect);
    LoadConfig1 = MenuItem(scanner, "LoadConfig1", ScanLoadConfig);
    GetConfig1 = MenuItem(scanner, "GetConfig1", ScanGetConfig);
    InfosDouchette1 = MenuItem(scanner, "InfosDouchette1", ScanGetInfos);

    QMenu *help = MainMenu1->addMenu(QStringLiteral("&Aide"));
    help->setObjectName(QStringLiteral("Help1"));
    help->menuAction()->setStatusTip(QStringLiteral("Rubriques d'aide"));
    HelpAboutItem = MenuItem(help, "HelpAboutItem", HelpAbout);
}

void TMainForm::BuildToolBar()
{
    ToolBar1 = new QToolBar(m_client);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(20, 20));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolBar1->setFixedHeight(kToolBarHeight);

    auto button = [this](QAction *action, const char *name) {
        ToolBar1->addAction(action);
        auto *b = qobject_cast<QToolButton *>(ToolBar1->widgetForAction(action));
        b->setObjectName(QLatin1String(name));
        return b;
    };
    ToolBtnNew = button(FileNew, "ToolBtnNew");
    ToolBar1->addSeparator();
    ToolBtnOpen = button(FileOpen, "ToolBtnOpen");
    ToolBtnSave = button(FileSave, "ToolBtnSave");
    ToolBar1->addSeparator();
    ToolBtnDownload = button(FileDownload, "ToolBtnDownload");
    ToolBtnUpload = button(FileUpload, "ToolBtnUpload");
    ToolBar1->addSeparator();
    ToolBtnConnect = button(ScanConnect, "ToolBtnConnect");
    ToolBtnGetConfig = button(ScanGetConfig, "ToolBtnGetConfig");
    ToolBtnLoadConfig = button(ScanLoadConfig, "ToolBtnLoadConfig");
    ToolBtnGetInfos = button(ScanGetInfos, "ToolBtnGetInfos");
    ToolBar1->addSeparator();

    LabelMessage = new QLabel(ToolBar1);
    LabelMessage->setObjectName(QStringLiteral("LabelMessage"));
    LabelMessage->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    LabelMessage->setFont(WindowFont(13));
    LabelMessage->setMinimumWidth(420);
    QPalette colours = LabelMessage->palette();
    colours.setColor(QPalette::WindowText, QColor(0xb0, 0x10, 0x10));
    LabelMessage->setPalette(colours);
    ToolBar1->addWidget(LabelMessage);
}

void TMainForm::BuildTopBar()
{
    Panel1 = new QFrame(m_client);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setFixedHeight(kTopBarHeight);
    Panel1->setFont(WindowFont(13));

    LblFileName = new QLabel(QStringLiteral("New File"), Panel1);
    LblFileName->setObjectName(QStringLiteral("LblFileName"));
    LblFileName->setGeometry(8, 3, 330, 20);

    LabelLogin = new QLabel(Panel1);
    LabelLogin->setObjectName(QStringLiteral("LabelLogin"));
    LabelLogin->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LabelLogin->setCursor(Qt::PointingHandCursor);
    LabelLogin->setGeometry(344, 3, 220, 20);
    QFont link = WindowFont(13);
    link.setUnderline(true);
    LabelLogin->setFont(link);
    QPalette colours = LabelLogin->palette();
    colours.setColor(QPalette::WindowText, QColor(0x1a, 0x4f, 0xc0));
    LabelLogin->setPalette(colours);
    LabelLogin->hide(); // entry point of the login dialog, not offered to the user

    btnSearchCOM = new QPushButton(QStringLiteral("Actualiser COM"), Panel1);
    btnSearchCOM->setObjectName(QStringLiteral("btnSearchCOM"));
    btnSearchCOM->setGeometry(572, 2, 104, 22);
    connect(btnSearchCOM, &QPushButton::clicked, this, &TMainForm::btnSearchCOMClick);

    ComboComPort = new QComboBox(Panel1);
    ComboComPort->setObjectName(QStringLiteral("ComboComPort"));
    ComboComPort->setEditable(true);
    ComboComPort->setGeometry(682, 2, 96, 22);
    ComboComPort->hide(); // shown at the end of start-up

    CheckAutoConnect = new QCheckBox(QStringLiteral("Auto"), Panel1);
    CheckAutoConnect->setObjectName(QStringLiteral("CheckAutoConnect"));
    CheckAutoConnect->setGeometry(786, 2, 54, 22);

    CheckCraddle = new QCheckBox(QStringLiteral("Socle"), Panel1);
    CheckCraddle->setObjectName(QStringLiteral("CheckCraddle"));
    CheckCraddle->setGeometry(842, 2, 60, 22);
}

// ---------------------------------------------------------------------------
// Groups and their fields

namespace {
QGroupBox *MakeGroup(QWidget *parent, const char *name, const QString &caption, const QRect &place)
{
    auto *group = new QGroupBox(caption, parent);
    group->setObjectName(QLatin1String(name));
    group->setFont(WindowFont(13));
    group->setGeometry(place);
    group->setProperty(kTag, 1); // every group starts expanded
    return group;
}

QLabel *MakeLabel(QWidget *parent, const char *name, const QString &caption, int x, int y, int width,
                  const QString &hint = {})
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(name));
    label->setFont(WindowFont(11));
    label->setGeometry(x, y, width, kRow);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (!hint.isEmpty())
        SetHelp(label, hint);
    return label;
}

QLineEdit *MakeEdit(QWidget *parent, const char *name, int x, int y, int width, const QString &hint = {},
                    const QString &text = {})
{
    auto *edit = new QLineEdit(text, parent);
    edit->setObjectName(QLatin1String(name));
    edit->setFont(WindowFont(11));
    edit->setGeometry(x, y, width, kRow);
    if (!hint.isEmpty())
        SetHelp(edit, hint);
    return edit;
}

QLineEdit *MakeNumberEdit(QWidget *parent, const char *name, int x, int y, int width, int maxLength,
                          const QString &hint = {}, const QString &text = {})
{
    QLineEdit *edit = MakeEdit(parent, name, x, y, width, hint, text);
    SetTypingLimit(edit, maxLength);
    SetDigitsOnly(edit);
    return edit;
}

QComboBox *MakeCombo(QWidget *parent, const char *name, int x, int y, int width, const QString &hint = {},
                     bool editable = false)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->setFont(WindowFont(11));
    combo->setEditable(editable);
    combo->setGeometry(x, y, width, kRow);
    if (!hint.isEmpty())
        SetHelp(combo, hint);
    return combo;
}

QCheckBox *MakeCheck(QWidget *parent, const char *name, const QString &caption, int x, int y, int width,
                     const QString &hint = {})
{
    auto *check = new QCheckBox(caption, parent);
    check->setObjectName(QLatin1String(name));
    check->setFont(WindowFont(11));
    check->setGeometry(x, y, width, kRow);
    if (!hint.isEmpty())
        SetHelp(check, hint);
    return check;
}
} // namespace

void TMainForm::BuildGroups()
{
    namespace D = WindowDesign;
    GroupVorlenta = MakeGroup(m_client, "GroupVorlenta", QStringLiteral(" Configuration Vorlenta "), D::GroupVorlenta);
    GroupVorlNet = MakeGroup(GroupVorlenta, "GroupVorlNet", QStringLiteral(" Connexion "), D::GroupVorlNet);
    GroupDetails = MakeGroup(GroupVorlenta, "GroupDetails", QStringLiteral(" Niveau Détails "), D::GroupDetails);
    GroupDouchette = MakeGroup(GroupVorlenta, "GroupDouchette", QStringLiteral(" Utilisation "), D::GroupDouchette);
    GroupWifi = MakeGroup(m_client, "GroupWifi", QStringLiteral(" Configuration Wifi "), D::GroupWifi);
    GroupNetwork = MakeGroup(GroupWifi, "GroupNetwork", QStringLiteral(" Network Settings "), D::GroupNetwork);
    GroupWLAN = MakeGroup(GroupWifi, "GroupWLAN", QStringLiteral(" WLAN Setting "), D::GroupWLAN);
    GroupSecurity = MakeGroup(GroupWifi, "GroupSecurity", QStringLiteral(" Security "), D::GroupSecurity);
    GroupInfos = MakeGroup(m_client, "GroupInfos", QStringLiteral("Scan Infos"), D::GroupInfos);

    ListInfos = new QListWidget(GroupInfos);
    ListInfos->setObjectName(QStringLiteral("ListInfos"));
    ListInfos->setFont(WindowFont(11));
    ListInfos->setGeometry(D::ListInfos);
    ListInfos->setUniformItemSizes(true);
    ListInfos->setItemDelegate(new TTabListDelegate(ListInfos));

    for (QGroupBox *group : {GroupVorlenta, GroupVorlNet, GroupDetails, GroupDouchette, GroupWifi, GroupNetwork,
                             GroupWLAN, GroupSecurity, GroupInfos})
        group->installEventFilter(this);

    BuildVorlNet();
    BuildDetails();
    BuildDouchette();
    BuildWifi();
}

void TMainForm::BuildVorlNet()
{
    QWidget *g = GroupVorlNet;
    const int r1 = 26, r2 = 56, r3 = 86;

    QString hint = QStringLiteral("Login Organisateur | Login de l'organisateur ou de la salle-organisateur");
    LblLogin = MakeLabel(g, "LblLogin", QStringLiteral("Login :"), 10, r1, 44, hint);
    EditLogin = MakeEdit(g, "EditLogin", 56, r1, 150, hint);
    hint = QStringLiteral("Mot de passe douchette organisateur | Mot de passe douchette de l'organisateur ou de la "
                          "salle-organisateur");
    LblVorlPassword = MakeLabel(g, "LblVorlPassword", QStringLiteral("Mot de passe :"), 220, r1, 78, hint);
    EditVorlPassword = MakeEdit(g, "EditVorlPassword", 300, r1, 160, hint);
    CheckMD5 = MakeCheck(g, "CheckMD5", QStringLiteral("MD5"), 468, r1, 56,
                         QStringLiteral("Mot de passe en MD5 | Cocher cette case si le mot de passe ci-contre est "
                                        "codé en MD5"));
    hint = QStringLiteral("Agent | Agent de la douchette");
    LblAgent = MakeLabel(g, "LblAgent", QStringLiteral("Agent :"), 536, r1, 44, hint);
    EditAgent = MakeEdit(g, "EditAgent", 582, r1, 150, hint);
    CheckConfAgent = MakeCheck(g, "CheckConfAgent", QStringLiteral("au démarrage"), 740, r1, 110,
                               QStringLiteral("Agent | Cocher cette case s'il faut saisir l'agent à chaque "
                                              "démarrage de la douchette"));

    LblServeur = MakeLabel(g, "LblServeur", QStringLiteral("Serveur :"), 10, r2, 56,
                           QStringLiteral("Serveur vorlenta | Paramètres du serveur vorlenta"));
    hint = QStringLiteral("IP Serveur vorlenta | Adresse IP du serveur vorlenta");
    LblServerIp = MakeLabel(g, "LblServerIp", QStringLiteral("IP :"), 70, r2, 24, hint);
    EditServerIp = MakeEdit(g, "EditServerIp", 96, r2, 110, hint, QStringLiteral("0.0.0.0"));
    hint = QStringLiteral("Port Serveur vorlenta | Numéro du port pour la connexion au serveur vorlenta");
    LblPort = MakeLabel(g, "LblPort", QStringLiteral("Port :"), 220, r2, 34, hint);
    EditServerPort = MakeNumberEdit(g, "EditServerPort", 256, r2, 52, 5, hint, QStringLiteral("80"));
    hint = QStringLiteral("Version HTTP | Version du protocole HTTP (1.0 ou 1.1)");
    LblHttp = MakeLabel(g, "LblHttp", QStringLiteral("Version HTTP :"), 322, r2, 78, hint);
    ComboHttp = MakeCombo(g, "ComboHttp", 402, r2, 64, hint, true);
    hint = QStringLiteral("Host Serveur vorlenta | Host du serveur vorlenta");
    LblHost = MakeLabel(g, "LblHost", QStringLiteral("Host :"), 480, r2, 36, hint);
    EditHost = MakeEdit(g, "EditHost", 518, r2, 252, hint);

    hint = QStringLiteral("Paramétrage Ardane | A activer pour les douchettes utilisant un serveur Ardane");
    LblArdane = MakeLabel(g, "LblArdane", QStringLiteral("Ardane :"), 10, r3, 50, hint);
    ComboArdane = MakeCombo(g, "ComboArdane", 62, r3, 96, hint, true);
    hint = QStringLiteral("Time Out Serveur vorlenta | Time Out pour la connexion au serveur vorlenta");
    LblTimeOut = MakeLabel(g, "LblTimeOut", QStringLiteral("Time Out :"), 172, r3, 58, hint);
    EditTimeOut = MakeNumberEdit(g, "EditTimeOut", 232, r3, 52, 5, hint, QStringLiteral("20"));
    LblSecondes = MakeLabel(g, "LblSecondes", QStringLiteral("secondes"), 290, r3, 56, hint);
    hint = QStringLiteral("Paramétrage préprod | Entrer le nom de l'environnement de dev à utiliser (vide pour "
                          "torvan et la prod)");
    LblPreprod = MakeLabel(g, "LblPreprod", QStringLiteral("Preprod :"), 360, r3, 54, hint);
    EditPreprod = MakeEdit(g, "EditPreprod", 416, r3, 200, hint);
}

void TMainForm::BuildDetails()
{
    QWidget *g = GroupDetails;
    const int x = 8, fx = 50, fw = 127;
    QString hint = QStringLiteral("Téléchargement téléphones | Activer pour télécharger les numéros de téléphones "
                                  "dans la douchette");
    LblPhone = MakeLabel(g, "LblPhone", QStringLiteral("Tél :"), x, 26, 40, hint);
    ComboPhone = MakeCombo(g, "ComboPhone", fx, 26, fw, hint);
    hint = QStringLiteral("Téléchargement places | Activer pour télécharger les places dans la douchette");
    LblPlace = MakeLabel(g, "LblPlace", QStringLiteral("Place :"), x, 62, 40, hint);
    ComboPlace = MakeCombo(g, "ComboPlace", fx, 62, fw, hint);
    hint = QStringLiteral("Téléchargement noms | Régler pour télécharger les noms/prénoms dans la douchette");
    LblName = MakeLabel(g, "LblName", QStringLiteral("Noms :"), x, 98, 40, hint);
    ComboName = MakeCombo(g, "ComboName", fx, 98, fw, hint);
    hint = QStringLiteral("Téléchargement historique | Régler pour télécharger les modifications de billets dans "
                          "la douchette");
    LblHistory = MakeLabel(g, "LblHistory", QStringLiteral("Hist :"), x, 134, 40, hint);
    ComboHistory = MakeCombo(g, "ComboHistory", fx, 134, fw, hint);
}

void TMainForm::BuildDouchette()
{
    QWidget *g = GroupDouchette;
    // Four columns of label + drop-down; rows 29 pixels apart.
    const int l1 = 8, c1 = 80, w1 = 82;
    const int l2 = 172, c2 = 226, w2 = 104;
    const int l3 = 340, c3 = 376, w3 = 102;
    const int l4 = 488, c4 = 568, w4 = 90;
    const int r1 = 24, r2 = 53, r3 = 82, r4 = 111, r5 = 140;

    QString hint = QStringLiteral("Affichage listing | Activer pour afficher la liste des noms dans la douchette");
    LblListing = MakeLabel(g, "LblListing", QStringLiteral("Listing :"), l1, r1, c1 - l1 - 2, hint);
    ComboListing = MakeCombo(g, "ComboListing", c1, r1, w1, hint);
    hint = QStringLiteral("Mode offline | Activer pour pouvoir scanner les codes barres offlines (code barre "
                          "vorlenta à 26 chiffres)");
    LblOffline = MakeLabel(g, "LblOffline", QStringLiteral("Offline :"), l2, r1, c2 - l2 - 2, hint);
    ComboOffline = MakeCombo(g, "ComboOffline", c2, r1, w2, hint);
    hint = QStringLiteral("Billet du jour | Régler pour ne récupérer que les billets du jour");
    LblBilletsJour = MakeLabel(g, "LblBilletsJour", QStringLiteral("Jour :"), l3, r1, c3 - l3 - 2, hint);
    ComboBilletsJour = MakeCombo(g, "ComboBilletsJour", c3, r1, w3, hint);
    hint = QStringLiteral("Vérification Externe | Activer pour rechercher les billets inconnus dans la douchette "
                          "directement sur le serveur (A paramétrer également sur le serveur vorlenta)");
    LblExternCheck = MakeLabel(g, "LblExternCheck", QStringLiteral("Vérif Externe :"), l4, r1, c4 - l4 - 2, hint);
    ComboExternCheck = MakeCombo(g, "ComboExternCheck", c4, r1, w4, hint, true);

    hint = QStringLiteral("Asynchronisation | Activer pour désactiver le wifi et utiliser vorlenta synchro");
    LblAsynchro = MakeLabel(g, "LblAsynchro", QStringLiteral("Asynchro :"), l1, r2, c1 - l1 - 2, hint);
    ComboAsynchro = MakeCombo(g, "ComboAsynchro", c1, r2, w1, hint);
    hint = QStringLiteral("Décompostage | Régler pour pouvoir décomposter ou dénotifier les billets");
    LblDecomp = MakeLabel(g, "LblDecomp", QStringLiteral("Decomp :"), l2, r2, c2 - l2 - 2, hint);
    ComboDecomp = MakeCombo(g, "ComboDecomp", c2, r2, w2, hint);
    hint = QStringLiteral("Volume du buzzer | Régler pour ajuster le volume du buzzer");
    LblBeep = MakeLabel(g, "LblBeep", QStringLiteral("Beep :"), l3, r2, c3 - l3 - 2, hint);
    ComboBeep = MakeCombo(g, "ComboBeep", c3, r2, w3, hint);
    LblZone = MakeLabel(g, "LblZone", QStringLiteral("Zone :"), l4, r2, 36,
                        QStringLiteral("Zone | Entrer la zone d'acces du scan"));
    EditZone = MakeEdit(g, "EditZone", l4 + 38, r2, 44, QStringLiteral("Zone | Entrer la zone d'acces du scan"));
    CheckConfZone = MakeCheck(g, "CheckConfZone", QStringLiteral("démarrage"), l4 + 90, r2, 84,
                              QStringLiteral("Zone | Cocher cette case s'il faut saisir la zone à chaque "
                                             "démarrage de la douchette"));

    hint = QStringLiteral("Config Veltrane| Activer pour utiliser la configuration Veltrane (chaque douchette peut "
                          "scanner indépendamment des autres,  uniquement sur douchette V5)");
    LblVeltrane = MakeLabel(g, "LblVeltrane", QStringLiteral("Veltrane :"), l1, r3, c1 - l1 - 2, hint);
    ComboVeltrane = MakeCombo(g, "ComboVeltrane", c1, r3, w1, hint);
    hint = QStringLiteral("Compostage | Régler pour pouvoir composter ou seulement vérifier les billets");
    LblComp = MakeLabel(g, "LblComp", QStringLiteral("Comp :"), l2, r3, c2 - l2 - 2, hint);
    ComboComp = MakeCombo(g, "ComboComp", c2, r3, w2, hint);
    hint = QStringLiteral("Carte SD | Régler pour pouvoir utiliser ou non la carte SD");
    LblSdCard = MakeLabel(g, "LblSdCard", QStringLiteral("SD :"), l3, r3, c3 - l3 - 2, hint);
    ComboSdCard = MakeCombo(g, "ComboSdCard", c3, r3, w3, hint);
    hint = QStringLiteral("Compteur Manuel | Activer pour afficher et gérer le compteur manuel");
    LblManualCounter = MakeLabel(g, "LblManualCounter", QStringLiteral("Compteur :"), l4, r3, c4 - l4 - 2, hint);
    ComboManualCounter = MakeCombo(g, "ComboManualCounter", c4, r3, w4, hint, true);

    hint = QStringLiteral("Notification | Activer pour remplacer le compostage par une notification sans griller le "
                          "billet (uniquement sur douchette V5)");
    LblNotif = MakeLabel(g, "LblNotif", QStringLiteral("Notification :"), l1, r4, c1 - l1 - 2, hint);
    ComboNotif = MakeCombo(g, "ComboNotif", c1, r4, w1, hint);
    hint = QStringLiteral("Vibreur | Régler pour utiliser le vibreur");
    LblVibreur = MakeLabel(g, "LblVibreur", QStringLiteral("Vibreur :"), l2, r4, c2 - l2 - 2, hint);
    ComboVibreur = MakeCombo(g, "ComboVibreur", c2, r4, w2, hint);
    hint = QStringLiteral("Full History | Régler pour pouvoir conserver tout l'historique de compostage de la "
                          "douchette");
    LblFullHistory = MakeLabel(g, "LblFullHistory", QStringLiteral("Hist :"), l3, r4, c3 - l3 - 2, hint);
    ComboFullHistory = MakeCombo(g, "ComboFullHistory", c3, r4, w3, hint);

    // The last row holds two checks, each with its tolerance in minutes.
    hint = QStringLiteral("Vérification horaire représentation | Activer pour pouvoir vérifier l'horaire de la "
                          "représentation du billet");
    LblRepCheck = MakeLabel(g, "LblRepCheck", QStringLiteral("Vérif Rep :"), l1, r5, c1 - l1 - 2, hint);
    ComboRepCheck = MakeCombo(g, "ComboRepCheck", c1, r5, w1, hint);
    hint = QStringLiteral("Tolérance vérification horaire représentation | Entrer la marge de tolérance pour "
                          "affichage du message d'alerte");
    LblTolerance = MakeLabel(g, "LblTolerance", QStringLiteral("à + ou - :"), l2, r5, 52, hint);
    EditRepCheckTolerance = MakeNumberEdit(g, "EditRepCheckTolerance", l2 + 54, r5, 38, 4, hint);
    LblMinutes = MakeLabel(g, "LblMinutes", QStringLiteral("minutes"), l2 + 96, r5, 44, hint);
    hint = QStringLiteral("Vérification Double Scan | Activer pour éviter les doubles compostages intempestifs du "
                          "billet");
    LblDoubleScanChk = MakeLabel(g, "LblDoubleScanChk", QStringLiteral("Double Scan :"), 316, r5, 72, hint);
    ComboDoubleScanCheck = MakeCombo(g, "ComboDoubleScanCheck", 390, r5, w1, hint);
    hint = QStringLiteral("Tolérance Double Scan | Entrer la limite entre deux compostages intempestifs pour "
                          "affichage du message d'alerte");
    LblToleranceDoubleScan = MakeLabel(g, "LblToleranceDoubleScan", QStringLiteral("à + ou - :"), 482, r5, 52, hint);
    EditDoubleScanCheckTolerance = MakeNumberEdit(g, "EditDoubleScanCheckTolerance", 536, r5, 38, 4, hint);
    LblMinutes2 = MakeLabel(g, "LblMinutes2", QStringLiteral("minutes"), 578, r5, 44, hint);
}

void TMainForm::BuildWifi()
{
    const QString ip = QStringLiteral("0.0.0.0");
    QWidget *g = GroupNetwork;
    const int rn = 36;
    CheckDHCP = MakeCheck(g, "CheckDHCP", QStringLiteral("DHCP"), 12, rn, 64);
    LblLocalIp = MakeLabel(g, "LblLocalIp", QStringLiteral("Local IP :"), 96, rn, 54);
    EditLocalIp = MakeEdit(g, "EditLocalIp", 152, rn, 110, {}, ip);
    LblSubnetMask = MakeLabel(g, "LblSubnetMask", QStringLiteral("Subnet Mask :"), 280, rn, 74);
    EditSubnetMask = MakeEdit(g, "EditSubnetMask", 356, rn, 110, {}, ip);
    LblDNS = MakeLabel(g, "LblDNS", QStringLiteral("DNS :"), 484, rn, 34);
    EditDNS = MakeEdit(g, "EditDNS", 520, rn, 110, {}, ip);
    LblGateway = MakeLabel(g, "LblGateway", QStringLiteral("Gateway :"), 648, rn, 56);
    EditGateway = MakeEdit(g, "EditGateway", 706, rn, 110, {}, ip);

    g = GroupWLAN;
    LblLocalName = MakeLabel(g, "LblLocalName", QStringLiteral("Local Name :"), 12, 24, 72);
    EditLocalName = MakeEdit(g, "EditLocalName", 86, 24, 200);
    LblSSID = MakeLabel(g, "LblSSID", QStringLiteral("SSID :"), 304, 24, 36);
    EditSSID = MakeEdit(g, "EditSSID", 342, 24, 200);
    CheckPowerSaving = MakeCheck(g, "CheckPowerSaving", QStringLiteral("Power Saving"), 562, 24, 110);
    LblSystemScale = MakeLabel(g, "LblSystemScale", QStringLiteral("System Scale :"), 12, 52, 80);
    ComboSystemScale = MakeCombo(g, "ComboSystemScale", 94, 52, 90);
    LblPreamble = MakeLabel(g, "LblPreamble", QStringLiteral("Preamble :"), 304, 52, 60);
    ComboPreamble = MakeCombo(g, "ComboPreamble", 366, 52, 90);
    CheckAdHoc = MakeCheck(g, "CheckAdHoc", QStringLiteral("Ad-Hoc"), 562, 52, 80);

    g = GroupSecurity;
    LblAuthentication = MakeLabel(g, "LblAuthentication", QStringLiteral("Authentication :"), 12, 26, 84);
    ComboAuthentication = MakeCombo(g, "ComboAuthentication", 98, 26, 110);

    CheckWep = MakeCheck(g, "CheckWep", QStringLiteral("WEP"), 12, 58, 60);
    LblWepKeyLen = MakeLabel(g, "LblWepKeyLen", QStringLiteral("Key Length :"), 84, 58, 66);
    ComboWepKeyLen = MakeCombo(g, "ComboWepKeyLen", 152, 58, 86);
    LblDefaultKey = MakeLabel(g, "LblDefaultKey", QStringLiteral("Default Key :"), 256, 58, 70);
    ComboDefaultKey = MakeCombo(g, "ComboDefaultKey", 328, 58, 74);
    QLabel **keyLabels[] = {&LblWepKey1, &LblWepKey2, &LblWepKey3, &LblWepKey4};
    QLineEdit **keyEdits[] = {&EditWepKey1, &EditWepKey2, &EditWepKey3, &EditWepKey4};
    QCheckBox **keyHexa[] = {&CheckHexaWepKey1, &CheckHexaWepKey2, &CheckHexaWepKey3, &CheckHexaWepKey4};
    for (int i = 0; i < 4; ++i) {
        const int y = 86 + 26 * i;
        const QByteArray n = QByteArray::number(i + 1);
        *keyLabels[i] = MakeLabel(g, QByteArray("LblWepKey" + n).constData(),
                                  QStringLiteral("Key %1 :").arg(i + 1), 84, y, 44);
        *keyEdits[i] = MakeEdit(g, QByteArray("EditWepKey" + n).constData(), 130, y, 300);
        *keyHexa[i] = MakeCheck(g, QByteArray("CheckHexaWepKey" + n).constData(), QStringLiteral("Hexa"), 440, y, 64);
    }

    CheckEap = MakeCheck(g, "CheckEap", QStringLiteral("EAP"), 12, 198, 60);
    LblEapId = MakeLabel(g, "LblEapId", QStringLiteral("EAP ID :"), 84, 198, 48);
    EditEapId = MakeEdit(g, "EditEapId", 134, 198, 180);
    LblEapPassword = MakeLabel(g, "LblEapPassword", QStringLiteral("EAP Password :"), 330, 198, 82);
    EditEapPassword = MakeEdit(g, "EditEapPassword", 414, 198, 180);

    CheckWpa = MakeCheck(g, "CheckWpa", QStringLiteral("WPA"), 12, 230, 60);
    CheckWpa2 = MakeCheck(g, "CheckWpa2", QStringLiteral("WPA 2"), 84, 230, 70);
    LblWpaPassphrase = MakeLabel(g, "LblWpaPassphrase", QStringLiteral("Passphrase :"), 166, 230, 68);
    EditWpaPassphrase = MakeEdit(g, "EditWpaPassphrase", 236, 230, 300);
}

// ---------------------------------------------------------------------------
// Start-up and shutdown

QString TMainForm::StartupTitle() const
{
    QString title = QStringLiteral("Orvandel - ") + VersionText(QStringLiteral(" Ver "));
    QString date;
    const QString executable =
        m_options.ExecutablePath.isEmpty() ? QCoreApplication::applicationFilePath() : m_options.ExecutablePath;
    if (FileDateText(executable, date))
        title += QStringLiteral(" - Build du ") + date;
    return title;
}

void TMainForm::RunHook(const std::function<void(TMainForm &)> &hook)
{
    if (hook)
        hook(*this);
}

void TMainForm::FormCreate()
{
    PreprodMode = false;
    CloseRequested = false;
    // The driver lets the window repaint and take clicks while it waits for
    // the scanner.
    m_driver = std::make_unique<TComCipher80XX>(CreateSystemSerialPort, SystemTickCount,
                                                [] { QCoreApplication::processEvents(); });
    m_driver->SetPortName(QStringLiteral("COM1"));
    m_driver->SetDataBits(1);
    m_driver->SetParity(0);
    m_driver->SetSpeed(4);
    m_error = std::make_unique<TError>();
    if (m_options.AppDirectory.isEmpty())
        InitAppDir();
    else
        SetAppDir(m_options.AppDirectory);
    LblFileName->setText(QStringLiteral("New File"));

    setWindowTitle(StartupTitle());

    LogMode = true;
    WriteLog(QStringLiteral("Démarrage appli : ") + windowTitle());
    LogMode = false;

    ReadModeWords(m_options.Arguments);

    m_settings = std::make_unique<TConfigFile>();
    ReadSettings(*m_settings, AppDir(),
                 m_options.CredentialStore ? *m_options.CredentialStore : DefaultCredentialStore());
    RunHook(m_hooks.CreateWebSession);
    WriteLog(QStringLiteral("Fichier config chargé"));

    RunHook(m_hooks.FillChoiceLists);
    RunHook(m_hooks.InitFormValues);
    RunHook(m_hooks.SearchValidePortCom);

    LabelMessage->clear();
    CheckAutoConnect->setChecked(false);
    ScanLoadConfig->setEnabled(false);
    ScanGetConfig->setEnabled(false);
    ScanGetInfos->setEnabled(false);
    FileDownload->setEnabled(false);
    FileUpload->setEnabled(false);

    setWindowTitle(windowTitle() + QStringLiteral(" -  ") + QStringLiteral("Connexion en cours..."));
    RunHook(m_hooks.StartConnectionTest);
    ComboComPort->show();
    LabelLogin->setText(QStringLiteral("Cliquer ici pour se logger"));
    UpdateWindows();
}

void TMainForm::FormCloseQuery()
{
    CloseRequested = true;
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    FormCloseQuery();
    event->accept();
}

void TMainForm::FormDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    TimerBlinkMessage->stop();
    RunHook(m_hooks.StopConnectionTest);
    RunHook(m_hooks.EndScannerLink);
    RunHook(m_hooks.ReleaseObjects);
    m_driver.reset();
    m_settings.reset();
    m_error.reset();
    LogMode = true;
    WriteLog(QStringLiteral("Fermeture appli : Orvandel - ") + VersionText(QStringLiteral(" Ver ")));
}

void TMainForm::FileExitExecute()
{
    close();
}

void TMainForm::CloseFromSystem()
{
    // A modal dialog (a message, a file dialog, the About box) would keep
    // the program running once the window is gone. Each is rejected, as
    // the Escape key would; the action that opened it then goes on as it
    // does after that.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(window);
        if (dialog && dialog->isVisible() && dialog->isModal())
            dialog->reject();
    }
    FileExitExecute();
}

void TMainForm::SearchPorts(const QStringList &candidates)
{
    QStringList ports;
    SearchValidePortCom(*m_driver, ports, candidates);
    ComboComPort->clear();
    ComboComPort->addItems(ports);
    ComboComPort->setCurrentIndex(ports.isEmpty() ? -1 : 0);
}

void TMainForm::EndScannerLink()
{
    if (!m_driver || !m_driver->Opened())
        return;
    ::EndLink(*m_driver);
    m_driver->Close();
}

void TMainForm::btnSearchCOMClick()
{
    RunHook(m_hooks.SearchValidePortCom);
}

// ---------------------------------------------------------------------------
// Layout

int TMainForm::GroupTag(const QGroupBox *group)
{
    return group->property(kTag).toInt();
}

void TMainForm::SetGroupTag(QGroupBox *group, int tag)
{
    group->setProperty(kTag, tag);
}

void TMainForm::UpdateWindows()
{
    TWindowLayoutInput input;
    input.Expanded.Vorlenta = IsExpanded(GroupVorlenta);
    input.Expanded.VorlNet = IsExpanded(GroupVorlNet);
    input.Expanded.Details = IsExpanded(GroupDetails);
    input.Expanded.Douchette = IsExpanded(GroupDouchette);
    input.Expanded.Wifi = IsExpanded(GroupWifi);
    input.Expanded.Network = IsExpanded(GroupNetwork);
    input.Expanded.WLAN = IsExpanded(GroupWLAN);
    input.Expanded.Security = IsExpanded(GroupSecurity);
    input.Expanded.Infos = IsExpanded(GroupInfos);
    input.ToolBarHeight = ToolBar1->height();
    input.TopBarHeight = Panel1->height();
    input.StatusBarHeight = StatusBar->height();
    input.InfosLeft = GroupInfos->x();
    // Without a layout of its own the group's smallest size is what its
    // caption needs in the current style and font.
    input.InfosCaptionWidth = GroupInfos->minimumSizeHint().width();
    const TWindowLayout placed = LayOutWindow(input);

    GroupVorlNet->setGeometry(placed.VorlNet);
    GroupDouchette->setGeometry(placed.Douchette);
    GroupDetails->setGeometry(placed.Details);
    GroupVorlenta->setGeometry(placed.Vorlenta);
    GroupNetwork->setGeometry(placed.Network);
    GroupWLAN->setGeometry(placed.WLAN);
    GroupSecurity->setGeometry(placed.Security);
    GroupWifi->setGeometry(placed.Wifi);
    GroupInfos->setGeometry(placed.Infos);
    ListInfos->setGeometry(placed.ListInfos);

    // A collapsed outer group takes its inner groups out of sight (and out
    // of the tab order); their own flags are kept for when it reopens.
    for (QGroupBox *inner : {GroupVorlNet, GroupDouchette, GroupDetails})
        inner->setVisible(IsExpanded(GroupVorlenta));
    for (QGroupBox *inner : {GroupNetwork, GroupWLAN, GroupSecurity})
        inner->setVisible(IsExpanded(GroupWifi));
    // Likewise the fields of a collapsed group, which would otherwise peek
    // out below its caption line.
    for (QGroupBox *group :
         {GroupVorlNet, GroupDouchette, GroupDetails, GroupNetwork, GroupWLAN, GroupSecurity, GroupInfos})
        for (QWidget *field : group->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            field->setVisible(IsExpanded(group));

    const int clientWidth = placed.Client.width();
    const int clientHeight = placed.Client.height();
    m_client->setFixedSize(placed.Client);
    // The bars follow the new width at once, not only once the window shows.
    ToolBar1->setGeometry(0, 0, clientWidth, kToolBarHeight);
    Panel1->setGeometry(0, kToolBarHeight, clientWidth, kTopBarHeight);
    StatusBar->setGeometry(0, clientHeight - kStatusBarHeight, clientWidth, kStatusBarHeight);
    if (layout())
        layout()->activate();
}

void TMainForm::FlipGroup(QGroupBox *group)
{
    SetGroupTag(group, GroupTag(group) == 1 ? 0 : 1);
    UpdateWindows();
}

void TMainForm::FlipInnerGroup(QGroupBox *group)
{
    if (MiniMode)
        FlipGroup(group);
}

void TMainForm::GroupVorlentaClick() { FlipGroup(GroupVorlenta); }
void TMainForm::GroupWifiClick() { FlipGroup(GroupWifi); }
void TMainForm::GroupInfosClick() { FlipGroup(GroupInfos); }
void TMainForm::GroupVorlNetClick() { FlipInnerGroup(GroupVorlNet); }
void TMainForm::GroupDouchetteClick() { FlipInnerGroup(GroupDouchette); }
void TMainForm::GroupDetailsClick() { FlipInnerGroup(GroupDetails); }
void TMainForm::GroupNetworkClick() { FlipInnerGroup(GroupNetwork); }
void TMainForm::GroupWLANClick() { FlipInnerGroup(GroupWLAN); }
void TMainForm::GroupSecurityClick() { FlipInnerGroup(GroupSecurity); }

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto *group = qobject_cast<QGroupBox *>(watched);
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Only a press on the group's own surface is its click: one that a
        // child (a label, an inner group) let through belongs to the child.
        if (group && mouse->button() == Qt::LeftButton && !group->childAt(mouse->position().toPoint())) {
            const std::pair<QGroupBox *, void (TMainForm::*)()> handlers[] = {
                {GroupVorlenta, &TMainForm::GroupVorlentaClick},   {GroupWifi, &TMainForm::GroupWifiClick},
                {GroupInfos, &TMainForm::GroupInfosClick},         {GroupVorlNet, &TMainForm::GroupVorlNetClick},
                {GroupDouchette, &TMainForm::GroupDouchetteClick}, {GroupDetails, &TMainForm::GroupDetailsClick},
                {GroupNetwork, &TMainForm::GroupNetworkClick},     {GroupWLAN, &TMainForm::GroupWLANClick},
                {GroupSecurity, &TMainForm::GroupSecurityClick}};
            for (const auto &[box, handler] : handlers)
                if (box == group) {
                    (this->*handler)();
                    return true;
                }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TMainForm::event(QEvent *event)
{
    // The status bar lives in the client area, not in QMainWindow's own
    // slot, so the long help texts are routed to it here.
    if (event->type() == QEvent::StatusTip) {
        StatusBar->showMessage(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

// ---------------------------------------------------------------------------
// Blinking message, About box, progress window

void TMainForm::TimerBlinkMessageTimer()
{
    if (!LabelMessage->text().isEmpty())
        LabelMessage->clear();
    else
        LabelMessage->setText(BlinkText);
}

void TMainForm::HelpAboutExecute()
{
    m_aboutBox->FormCreate();
    if (const QScreen *place = screen()) {
        QRect box(QPoint(0, 0), m_aboutBox->size());
        box.moveCenter(place->availableGeometry().center());
        m_aboutBox->move(box.topLeft());
    }
    m_aboutBox->exec();
}

void TMainForm::InitMessageForm(const QString &text)
{
    m_progressBox->ProgressBarFile->setValue(0);
    m_progressBox->LabelFile->setText(text);
    // Shown first: its frame is only known once the window system has it.
    m_progressBox->show();
    QRect place(QPoint(0, 0), m_progressBox->frameGeometry().size());
    place.moveCenter(frameGeometry().center());
    m_progressBox->move(place.topLeft());
    m_progressBox->raise();
}

void TMainForm::OnReceiveBloc(int position, int maximum)
{
    if (!m_progressBox->isVisible())
        return;
    QProgressBar *bar = m_progressBox->ProgressBarFile;
    // A zero maximum would turn the bar into a busy indicator, and a
    // position beyond the maximum would be ignored: both show a full bar.
    bar->setMaximum(qMax(1, maximum));
    bar->setValue(qBound(0, position, bar->maximum()));
}

void TMainForm::HideMessageForm()
{
    m_progressBox->hide();
    raise();
    activateWindow();
}
