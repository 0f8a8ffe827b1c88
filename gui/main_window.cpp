#include "main_window.h"

#include "about_box.h"
#include "appinfo.h"
#include "checked_edits.h"
#include "config_form.h"
#include "file_actions.h"
#include "icons.h"
#include "log.h"
#include "port_search.h"
#include "progress_box.h"
#include "scanner_actions.h"
#include "staging_window.h"
#include "system_credential_store.h"
#include "web_actions.h"
#include "window_layout.h"
#include "window_style.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>

namespace {
// Fixed heights of the bars that the layout counts with.
constexpr int kToolBarHeight = 30;
constexpr int kTopBarHeight = 26;
constexpr int kStatusBarHeight = 22;

const char *const kCategory = "Category";

// The central widget: tool bar and top bar aligned to the top, the status
// bar to the bottom, the band between them scrolling over the groups;
// UpdateWindows places the groups.
class TClientArea final : public QWidget
{
public:
    using QWidget::QWidget;
    QWidget *Top1 = nullptr;
    QWidget *Top2 = nullptr;
    QWidget *Bottom = nullptr;
    QWidget *Between = nullptr;

protected:
    void resizeEvent(QResizeEvent *) override
    {
        if (Between)
            Between->setGeometry(0, kToolBarHeight + kTopBarHeight, width(),
                                 height() - kToolBarHeight - kTopBarHeight - kStatusBarHeight);
        if (Top1)
            Top1->setGeometry(0, 0, width(), kToolBarHeight);
        if (Top2)
            Top2->setGeometry(0, kToolBarHeight, width(), kTopBarHeight);
        if (Bottom)
            Bottom->setGeometry(0, height() - kStatusBarHeight, width(), kStatusBarHeight);
    }
};

// The rows of "Scan Infos", 16 pixels high as the design's list items.
class TInfoRowDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), 16};
    }
};

// Between the longest label and the value column.
constexpr int kInfoColumnGap = 12;

// What is plugged in behind a port; the item's text stays the port's name,
// which is what is opened and what the edit shows and takes.
constexpr int kPortLabelRole = Qt::UserRole + 1;

// The port list's drop-down: each port with what is plugged in behind it.
class TPortItemDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->text = PortListText(option->text, index.data(kPortLabelRole).toString());
    }
};
} // namespace

// ---------------------------------------------------------------------------
// Construction

TMainForm::TMainForm(TMainFormOptions options, QWidget *parent)
    : QMainWindow(parent), m_options(std::move(options)), m_hooks(m_options.Hooks)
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
    BuildGroupsScroll();
    BuildInfos();
    // Behind the information list, which keeps its clicks.
    m_form = new TConfigForm(m_groupsLayer);
    m_form->lower();
    connect(m_form, &TConfigForm::GroupClicked, this, [this](TFormGroup group) {
        switch (group) {
        case TFormGroup::Vorlenta: GroupVorlentaClick(); return;
        case TFormGroup::VorlNet: GroupVorlNetClick(); return;
        case TFormGroup::Details: GroupDetailsClick(); return;
        case TFormGroup::Douchette: GroupDouchetteClick(); return;
        case TFormGroup::Wifi: GroupWifiClick(); return;
        case TFormGroup::Network: GroupNetworkClick(); return;
        case TFormGroup::WLAN: GroupWLANClick(); return;
        case TFormGroup::Security: GroupSecurityClick(); return;
        }
    });
    GroupInfos->installEventFilter(this);
    // The wheel over a drop-down that has not the focus scrolls the band
    // (eventFilter), as the wheel goes to the focused control on Windows:
    // scrolling never changes a value unseen.
    for (QComboBox *combo : m_form->findChildren<QComboBox *>()) {
        combo->setFocusPolicy(Qt::StrongFocus);
        combo->installEventFilter(this);
    }

    StatusBar = new QStatusBar(m_client);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    StatusBar->setFont(WindowFont(11));
    StatusBar->setFixedHeight(kStatusBarHeight);
    LabelScanStatus = new QLabel(StatusBar);
    LabelScanStatus->setObjectName(QStringLiteral("LabelScanStatus"));
    StatusBar->addWidget(LabelScanStatus, 1);
    LabelWebStatus = new QLabel(StatusBar);
    LabelWebStatus->setObjectName(QStringLiteral("LabelWebStatus"));
    // As wide as its longest state, so that the bar does not shift when
    // the state changes.
    int webStatusWidth = 0;
    for (const char *state : {"Connexion en cours...", "Connecté", "Déconnecté"}) {
        LabelWebStatus->setText(QStringLiteral("Service web : ") + QString::fromUtf8(state));
        webStatusWidth = qMax(webStatusWidth, LabelWebStatus->sizeHint().width());
    }
    LabelWebStatus->clear();
    LabelWebStatus->setMinimumWidth(webStatusWidth);
    StatusBar->addPermanentWidget(LabelWebStatus);
    // The bar paints its message itself; its name carries it to screen
    // readers (setting the name tells them of the change).
    connect(StatusBar, &QStatusBar::messageChanged, StatusBar, &QWidget::setAccessibleName);
    client->Top1 = ToolBar1;
    client->Top2 = Panel1;
    client->Bottom = StatusBar;
    client->Between = m_scroll;

    TimerBlinkMessage = new QTimer(this);
    TimerBlinkMessage->setObjectName(QStringLiteral("TimerBlinkMessage"));
    TimerBlinkMessage->setInterval(500);
    connect(TimerBlinkMessage, &QTimer::timeout, this, &TMainForm::TimerBlinkMessageTimer);

    m_files = new TFileActions(this, *m_form, LblFileName, FileNew, FileOpen, FileSave);
    TWebControls web;
    web.LabelLogin = LabelLogin;
    web.LabelWebStatus = LabelWebStatus;
    web.FileDownload = FileDownload;
    web.FileUpload = FileUpload;
    web.FileWebLoginItem = FileWebLoginItem;
    m_web =
        new TWebActions(*this, m_options.CredentialStore ? *m_options.CredentialStore : DefaultCredentialStore(), web);

    // The window's size follows the client size that UpdateWindows sets.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // The window fills and sets its own fields unless the caller watches
    // these steps.
    if (!m_hooks.FillChoiceLists)
        m_hooks.FillChoiceLists = [](TMainForm &form) { form.Form().FillChoiceLists(); };
    if (!m_hooks.InitFormValues)
        m_hooks.InitFormValues = [](TMainForm &form) { form.Form().InitFormValues(); };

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
                connect(edit, &QLineEdit::selectionChanged, this, &TMainForm::UpdateEditActions, Qt::UniqueConnection);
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
    MenuItem(file, "FileNewItem", FileNew);
    file->addSeparator();
    MenuItem(file, "FileOpenItem", FileOpen, QStringLiteral("&Ouvrir..."));
    MenuItem(file, "FileSaveItem", FileSave, QStringLiteral("&Enregistrer..."));
    file->addSeparator();
    FileWebLoginItem = new QAction(QStringLiteral("Connexion au service web..."), file);
    FileWebLoginItem->setObjectName(QStringLiteral("FileWebLoginItem"));
    SetHelp(FileWebLoginItem,
            QStringLiteral("Connexion au service web|Saisir le login et le mot de passe du service web"));
    file->addAction(FileWebLoginItem);
    QAction *fileDownloadItem =
        PlainItem(file, "FileDownloadItem", QStringLiteral("&Download..."), QKeySequence(Qt::CTRL | Qt::Key_D));
    QAction *fileUploadItem =
        PlainItem(file, "FileUploadItem", QStringLiteral("&Upload..."), QKeySequence(Qt::CTRL | Qt::Key_U));
    fileDownloadItem->setEnabled(false);
    fileUploadItem->setEnabled(false);
    file->addSeparator();
    MenuItem(file, "FileExitItem", FileExit);

    QMenu *scanner = MainMenu1->addMenu(QStringLiteral("&Douchette"));
    scanner->setObjectName(QStringLiteral("Douchette1"));
    MenuItem(scanner, "Connect1", ScanConnect);
    MenuItem(scanner, "LoadConfig1", ScanLoadConfig);
    MenuItem(scanner, "GetConfig1", ScanGetConfig);
    MenuItem(scanner, "InfosDouchette1", ScanGetInfos);
    scanner->addSeparator();
    VerifyAfterLoad1 = new QAction(QStringLiteral("Vérifier après chargement"), scanner);
    VerifyAfterLoad1->setObjectName(QStringLiteral("VerifyAfterLoad1"));
    SetHelp(VerifyAfterLoad1, QStringLiteral("Vérifier après chargement|Relire la config chargée dans la douchette et "
                                             "la comparer à celle envoyée"));
    VerifyAfterLoad1->setCheckable(true);
    VerifyAfterLoad1->setChecked(true);
    scanner->addAction(VerifyAfterLoad1);
    scanner->addSeparator();
    Staging1 = new QAction(QStringLiteral("Préparation en série..."), scanner);
    Staging1->setObjectName(QStringLiteral("Staging1"));
    SetHelp(Staging1, QStringLiteral("Préparation en série|Préparer une douchette après l'autre avec la configuration "
                                     "en cours, sur plusieurs ports à la fois"));
    connect(Staging1, &QAction::triggered, this, &TMainForm::Staging1Click);
    scanner->addAction(Staging1);

    QMenu *help = MainMenu1->addMenu(QStringLiteral("&Aide"));
    help->setObjectName(QStringLiteral("Help1"));
    help->menuAction()->setStatusTip(QStringLiteral("Rubriques d'aide"));
    MenuItem(help, "HelpAboutItem", HelpAbout);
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
    };
    button(FileNew, "ToolBtnNew");
    ToolBar1->addSeparator();
    button(FileOpen, "ToolBtnOpen");
    button(FileSave, "ToolBtnSave");
    ToolBar1->addSeparator();
    button(FileDownload, "ToolBtnDownload");
    button(FileUpload, "ToolBtnUpload");
    ToolBar1->addSeparator();
    button(ScanConnect, "ToolBtnConnect");
    button(ScanGetConfig, "ToolBtnGetConfig");
    button(ScanLoadConfig, "ToolBtnLoadConfig");
    button(ScanGetInfos, "ToolBtnGetInfos");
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
    ComboComPort->setItemDelegate(new TPortItemDelegate(ComboComPort));
    ComboComPort->setAccessibleName(QStringLiteral("Port COM")); // no label of its own
    ComboComPort->hide();                                        // shown at the end of start-up

    CheckAutoConnect = new QCheckBox(QStringLiteral("Auto"), Panel1);
    CheckAutoConnect->setObjectName(QStringLiteral("CheckAutoConnect"));
    CheckAutoConnect->setGeometry(786, 2, 54, 22);

    CheckCraddle = new QCheckBox(QStringLiteral("Socle"), Panel1);
    CheckCraddle->setObjectName(QStringLiteral("CheckCraddle"));
    CheckCraddle->setGeometry(842, 2, 60, 22);
}

// ---------------------------------------------------------------------------
// The groups' band

void TMainForm::BuildGroupsScroll()
{
    // Invisible while everything fits: no frame, no focus stop of its own,
    // scroll bars only when needed.
    m_scroll = new QScrollArea(m_client);
    m_scroll->setObjectName(QStringLiteral("GroupsScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(false);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("GroupsScrollContent"));
    // The layer sits as far above the band's content as the bars are high,
    // so that the groups keep the client area's coordinates.
    m_groupsLayer = new QWidget(content);
    m_groupsLayer->setObjectName(QStringLiteral("GroupsLayer"));
    m_scroll->setWidget(content);
    // A field reached by the keyboard comes wholly into view, not only its
    // text cursor; a field taller than the band shows its top.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (!now || !m_groupsLayer->isAncestorOf(now))
            return;
        const QPoint topLeft = now->mapTo(m_scroll->widget(), QPoint(0, 0));
        const QSize seen = now->size().boundedTo(m_scroll->viewport()->size());
        const QRect place(topLeft, seen);
        m_scroll->ensureVisible(place.center().x(), place.center().y(), seen.width() / 2 + 1, seen.height() / 2 + 1);
    });
}

// ---------------------------------------------------------------------------
// Scanner information

void TMainForm::BuildInfos()
{
    GroupInfos = MakeGroup(m_groupsLayer, "GroupInfos", QStringLiteral("Scan Infos"), WindowDesign::GroupInfos);
    ListInfos = new QTreeWidget(GroupInfos);
    ListInfos->setObjectName(QStringLiteral("ListInfos"));
    ListInfos->setAccessibleName(GroupInfos->title());
    ListInfos->setFont(WindowFont(11));
    ListInfos->setGeometry(WindowDesign::ListInfos);
    ListInfos->setColumnCount(2);
    ListInfos->setHeaderHidden(true);
    ListInfos->setRootIsDecorated(false);
    ListInfos->setIndentation(0);
    ListInfos->setUniformRowHeights(true);
    ListInfos->setItemDelegate(new TInfoRowDelegate(ListInfos));
}

void TMainForm::ShowInfos(const QStringList &lines)
{
    ListInfos->clear();
    const QFontMetrics metrics(ListInfos->font());
    int labelWidth = 0;
    for (const QString &line : lines) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        const QString label = tab < 0 ? line : line.left(tab);
        auto *item = new QTreeWidgetItem(ListInfos, QStringList{label, tab < 0 ? QString() : line.mid(tab + 1)});
        if (tab < 0) {
            item->setFirstColumnSpanned(true);
            continue;
        }
        // A value cut at the list's edge is whole in its tool tip.
        item->setToolTip(1, item->text(1));
        labelWidth = qMax(labelWidth, metrics.horizontalAdvance(label));
    }
    // The item's own text margins on both sides, then a gap: the values
    // start in one column, clear of every label.
    const int margin = ListInfos->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, ListInfos) + 1;
    ListInfos->setColumnWidth(0, labelWidth + 2 * margin + kInfoColumnGap);
}

QStringList TMainForm::InfosLines() const
{
    QStringList lines;
    for (int i = 0; i < ListInfos->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = ListInfos->topLevelItem(i);
        lines.append(item->isFirstColumnSpanned() ? item->text(0) : item->text(0) + QLatin1Char('\t') + item->text(1));
    }
    return lines;
}

void TMainForm::ShowScanStatus(const QString &text)
{
    LabelScanStatus->setText(text);
}

void TMainForm::ShowPrompt(const QString &text)
{
    if (!text.isEmpty()) {
        BlinkText = text;
        TimerBlinkMessage->start();
    } else {
        TimerBlinkMessage->stop();
        LabelMessage->clear();
    }
}

void TMainForm::InfosDone(bool read)
{
    if (read)
        SetGroupTag(GroupInfos, 1);
    UpdateWindows();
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
    TScannerLinkSetup link;
    link.PortName = QStringLiteral("COM1");
    link.DataBits = 1;
    link.Parity = 0;
    link.Speed = 4;
    // The window repaints and takes clicks while the link waits for the
    // scanner.
    link.ProcessMessages = [] { QCoreApplication::processEvents(); };
    TScannerControls controls;
    controls.ScanConnect = ScanConnect;
    controls.ScanGetConfig = ScanGetConfig;
    controls.ScanLoadConfig = ScanLoadConfig;
    controls.ScanGetInfos = ScanGetInfos;
    controls.VerifyAfterLoad1 = VerifyAfterLoad1;
    controls.Staging1 = Staging1;
    controls.btnSearchCOM = btnSearchCOM;
    controls.ComboComPort = ComboComPort;
    controls.CheckAutoConnect = CheckAutoConnect;
    controls.CheckCraddle = CheckCraddle;
    m_scanner = new TScannerActions(*this, link, controls);
    m_error = std::make_unique<TError>();
    if (m_options.AppDirectory.isEmpty())
        InitAppDir();
    else
        SetAppDir(m_options.AppDirectory);
    LblFileName->setText(QStringLiteral("New File"));

    setWindowTitle(StartupTitle());

    WriteLog(QStringLiteral("Démarrage appli : ") + windowTitle(), TLogWhen::Always);

    m_modes = ReadModeWords(m_options.Arguments);

    m_settings = std::make_unique<TConfigFile>();
    ReadSettings(*m_settings, SettingsReadDir(),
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
    LabelWebStatus->setText(QStringLiteral("Service web : Connexion en cours..."));
    RunHook(m_hooks.StartConnectionTest);
    ComboComPort->show();
    LabelLogin->setText(QStringLiteral("Cliquer ici pour se logger"));
    UpdateWindows();
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // A preparation in series is stopped first, once the user agrees (the
    // system's request to end is not asked): the waits end, the transfers
    // under way finish, and the close comes again once the run has ended.
    // Asked before the scanner link hears of the close, so that a "no"
    // leaves that link as it was.
    if (m_staging && m_staging->Running()) {
        event->ignore();
        if (m_closeAfterStaging)
            return;
        if (!m_closeFromSystem && !(m_staging->Confirm && m_staging->Confirm(TStagingWindow::StopQuestion())))
            return;
        m_closeAfterStaging = true;
        m_staging->Stop();
        return;
    }
    // The close request reaches the scanner link, which tells the exchange
    // that runs to stop. A scanner action is still on the stack, inside one of the driver's
    // waits: the close completes once that action has stopped, ended the
    // link and returned (TScannerActions closes the window again then), so
    // the window never goes while one of its handlers runs.
    if (m_scanner && !m_scanner->Controller().RequestClose()) {
        event->ignore();
        return;
    }
    event->accept();
    // A window of its own: it would keep the program running.
    if (m_staging)
        m_staging->close();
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
    // The serial driver goes with the scanner side that owns it.
    delete m_scanner;
    m_scanner = nullptr;
    m_settings.reset();
    m_error.reset();
    WriteLog(QStringLiteral("Fermeture appli : Orvandel - ") + VersionText(QStringLiteral(" Ver ")), TLogWhen::Always);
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
    m_closeFromSystem = true;
    FileExitExecute();
}

void TMainForm::SearchPorts(const QStringList &candidates, const TPortLabeler &labeler)
{
    TScannerController &link = m_scanner->Controller();
    QStringList ports = link.SearchPorts(candidates);
    // The port of the last successful connection is chosen again while it
    // exists, also when the search does not list it (a path typed for the
    // simulator, a link to the device).
    int chosen = ports.isEmpty() ? -1 : 0;
    const QString saved = m_settings ? m_settings->DefaultCom : QString();
    if (!saved.isEmpty()) {
        chosen = int(ports.indexOf(saved));
        if (chosen < 0 && link.PortExists(saved)) {
            ports.append(saved);
            chosen = int(ports.size()) - 1;
        }
        if (chosen < 0)
            chosen = ports.isEmpty() ? -1 : 0;
    }
    ComboComPort->clear();
    ComboComPort->addItems(ports);
    // The drop-down is as wide as its longest line, not the narrow field.
    const QFontMetrics metrics(ComboComPort->view()->font());
    int width = 0;
    for (int i = 0; i < ports.size(); ++i) {
        const QString label = labeler ? labeler(ports.at(i)) : SerialPortLabel(ports.at(i));
        if (!label.isEmpty()) {
            ComboComPort->setItemData(i, label, kPortLabelRole);
            ComboComPort->setItemData(i, label, Qt::ToolTipRole);
        }
        width = qMax(width, metrics.horizontalAdvance(PortListText(ports.at(i), label)));
    }
    ComboComPort->view()->setMinimumWidth(width + 24);
    ComboComPort->setCurrentIndex(chosen);
}

void TMainForm::EndScannerLink()
{
    if (m_scanner)
        m_scanner->Controller().EndLink();
}

void TMainForm::btnSearchCOMClick()
{
    m_scanner->RefreshPorts([this] { RunHook(m_hooks.SearchValidePortCom); });
}

QList<TStagingPort> TMainForm::PortEntries() const
{
    QList<TStagingPort> ports;
    for (int i = 0; i < ComboComPort->count(); ++i)
        ports.append({ComboComPort->itemText(i), ComboComPort->itemData(i, kPortLabelRole).toString(),
                      CheckCraddle->isChecked()});
    return ports;
}

void TMainForm::CreateStagingWindow()
{
    TStagingSources sources;
    sources.Ports = [this] { return PortEntries(); };
    sources.HeldPort = [this] {
        if (!m_scanner) // shutdown has released the link
            return QString();
        const TScannerController &link = m_scanner->Controller();
        return link.Linked() || link.Busy() ? link.Driver().PortName() : QString();
    };
    sources.RefreshPorts = [this] { btnSearchCOMClick(); };
    m_staging = new TStagingWindow(this, std::move(sources));
    connect(&m_scanner->Controller(), &TScannerController::StateChanged, m_staging, &TStagingWindow::UpdatePorts);
    connect(m_staging, &TStagingWindow::OpenChanged, this,
            [this](bool open) { m_scanner->SetStagingOpen(open || m_staging->Running()); });
    connect(m_staging, &TStagingWindow::RunningChanged, this,
            [this](bool running) { m_scanner->SetStagingOpen(running || m_staging->isVisible()); });
    connect(m_staging, &TStagingWindow::RunEnded, this, [this] {
        if (!m_closeAfterStaging)
            return;
        m_closeAfterStaging = false;
        // Once the window's own handler has returned.
        QTimer::singleShot(0, this, [this] { close(); });
    });
}

void TMainForm::Staging1Click()
{
    if (!m_staging)
        CreateStagingWindow();
    if (!m_staging->Running()) {
        if (m_scanner->Busy())
            return;
        // The same rules, messages and focus as Load Config: a faulty field
        // stops here, and nothing opens.
        const std::optional<TXMLConfigType> root = m_form->FormToConfig();
        if (!root)
            return;
        m_staging->Prepare(*root, LblFileName->text());
    }
    m_staging->show();
    m_staging->raise();
    m_staging->activateWindow();
}

TCredentialStore &TMainForm::CredentialStore() const
{
    return m_options.CredentialStore ? *m_options.CredentialStore : DefaultCredentialStore();
}

// ---------------------------------------------------------------------------
// Layout

void TMainForm::UpdateWindows()
{
    TWindowLayoutInput input;
    m_form->ReadExpanded(input.Expanded);
    input.Expanded.Infos = IsExpanded(GroupInfos);
    input.ToolBarHeight = ToolBar1->height();
    input.TopBarHeight = Panel1->height();
    input.StatusBarHeight = StatusBar->height();
    input.InfosLeft = GroupInfos->x();
    // Without a layout of its own the group's smallest size is what its
    // caption needs in the current style and font.
    input.InfosCaptionWidth = GroupInfos->minimumSizeHint().width();
    const TWindowLayout placed = LayOutWindow(input);

    GroupInfos->setGeometry(placed.Infos);
    ListInfos->setGeometry(placed.ListInfos);
    m_form->PlaceGroups(placed);
    // Like the form's groups, a collapsed "Scan Infos" hides its list.
    for (QWidget *field : GroupInfos->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        field->setVisible(IsExpanded(GroupInfos));

    m_contentSize = placed.Client;
    const int bandTop = input.ToolBarHeight + input.TopBarHeight;
    m_groupsLayer->setGeometry(0, -bandTop, m_contentSize.width(), m_contentSize.height());
    m_form->setGeometry(m_groupsLayer->rect());
    m_scroll->widget()->resize(m_contentSize.width(), m_contentSize.height() - bandTop - input.StatusBarHeight);
    FitToScreen();
}

QSize TMainForm::ClientRoom() const
{
    QRect area;
    if (m_options.ScreenArea)
        area = m_options.ScreenArea();
    else if (const QScreen *place = screen())
        area = place->availableGeometry();
    if (!area.isValid())
        return {};
    QMargins frame;
    if (isVisible() && windowHandle())
        frame = windowHandle()->frameMargins();
    else // until the window system has framed it: a title bar
        frame = QMargins(0, style()->pixelMetric(QStyle::PM_TitleBarHeight), 0, 0);
    // Never so small that the bars and a few rows would not show.
    const int least = kToolBarHeight + kTopBarHeight + kStatusBarHeight + 100;
    return {qMax(320, area.width() - frame.left() - frame.right()),
            qMax(least, area.height() - frame.top() - frame.bottom() - MainMenu1->sizeHint().height())};
}

void TMainForm::FitToScreen()
{
    if (m_contentSize.isEmpty())
        return;
    const QSize client = FitClientArea(m_contentSize, ClientRoom(), m_scroll->verticalScrollBar()->sizeHint().width());
    m_client->setFixedSize(client);
    // The bars and the band follow the new size at once, not only once the
    // window shows.
    const int bandTop = kToolBarHeight + kTopBarHeight;
    ToolBar1->setGeometry(0, 0, client.width(), kToolBarHeight);
    Panel1->setGeometry(0, kToolBarHeight, client.width(), kTopBarHeight);
    m_scroll->setGeometry(0, bandTop, client.width(), client.height() - bandTop - kStatusBarHeight);
    StatusBar->setGeometry(0, client.height() - kStatusBarHeight, client.width(), kStatusBarHeight);
    if (layout())
        layout()->activate();
}

void TMainForm::FlipGroup(TFormGroup group)
{
    m_form->FlipGroup(group);
    UpdateWindows();
}

void TMainForm::FlipInnerGroup(TFormGroup group)
{
    if (MiniMode)
        FlipGroup(group);
}

void TMainForm::GroupVorlentaClick()
{
    FlipGroup(TFormGroup::Vorlenta);
}
void TMainForm::GroupWifiClick()
{
    FlipGroup(TFormGroup::Wifi);
}
void TMainForm::GroupInfosClick()
{
    SetGroupTag(GroupInfos, GroupTag(GroupInfos) == 1 ? 0 : 1);
    UpdateWindows();
}
void TMainForm::GroupVorlNetClick()
{
    FlipInnerGroup(TFormGroup::VorlNet);
}
void TMainForm::GroupDouchetteClick()
{
    FlipInnerGroup(TFormGroup::Douchette);
}
void TMainForm::GroupDetailsClick()
{
    FlipInnerGroup(TFormGroup::Details);
}
void TMainForm::GroupNetworkClick()
{
    FlipInnerGroup(TFormGroup::Network);
}
void TMainForm::GroupWLANClick()
{
    FlipInnerGroup(TFormGroup::WLAN);
}
void TMainForm::GroupSecurityClick()
{
    FlipInnerGroup(TFormGroup::Security);
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Wheel) {
        auto *combo = qobject_cast<QComboBox *>(watched);
        if (combo && !combo->hasFocus()) {
            QCoreApplication::sendEvent(m_scroll->viewport(), event);
            return true;
        }
    }
    if (watched == GroupInfos && event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Only a press on the group's own surface is its click (the form's
        // groups follow the same rule).
        if (mouse->button() == Qt::LeftButton && !GroupInfos->childAt(mouse->position().toPoint())) {
            GroupInfosClick();
            return true;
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
    // The frame around the window is known once the window system shows
    // it, and a move may take the window to another screen.
    if (event->type() == QEvent::Show || event->type() == QEvent::Move)
        FitToScreen();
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
