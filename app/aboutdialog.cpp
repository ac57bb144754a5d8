#include "app/aboutdialog.h"

#include "app/apptitle.h"
#include "app/artwork.h"
#include "app/messagebox.h"
#include "app/windowhelpers.h"
#include "servicecontacts.h" // generated from the build settings
#include "transfer/texts.h"
#include "transfer/transferui.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>
#ifdef Q_OS_WIN
#include <QSettings>
#endif

namespace exam::gui {

namespace {

QLabel *label(QWidget *parent, const QString &name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &text)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

#ifdef Q_OS_WIN
// One string value under HKEY_LOCAL_MACHINE; empty when the key or value is missing.
QString machineValue(const QString &key, const QString &name)
{
    QSettings registry(QStringLiteral("HKEY_LOCAL_MACHINE\\") + key, QSettings::NativeFormat);
    return registry.value(name).toString();
}
#endif

} // namespace

frmAbout::frmAbout(MessageBoxes &messages, QWidget *parent)
    : QDialog(parent),
      m_messages(messages), m_sysInfoPrograms{QStringLiteral("hardinfo"),
                                              QStringLiteral("hardinfo2"),
                                              QStringLiteral("gnome-system-monitor"),
                                              QStringLiteral("kinfocenter")}
{
    setObjectName(QStringLiteral("frmAbout"));
    setModal(true);

    picIcon = new QLabel(this);
    picIcon->setObjectName(QStringLiteral("picIcon"));
    picIcon->setPixmap(answerSheetPicture(64));
    picIcon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    lblTitle = label(this, QStringLiteral("lblTitle"), QString());
    QFont titleFont = lblTitle->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    titleFont.setBold(true);
    lblTitle->setFont(titleFont);
    lblVersion = label(this, QStringLiteral("lblVersion"), QString());
    lblDescription = label(this, QStringLiteral("lblDescription"),
                           QStringLiteral("電腦閱卷系統的資料轉換工具: 從校務行政資料庫匯入班級、"
                                          "學生、科目、教師及考試科目資料, 產生考試名單, "
                                          "並將閱卷成績匯出至校務行政資料庫或檔案。"));
    lblDescription->setWordWrap(true);

    Label1 = label(this, QStringLiteral("Label1"), QString());
    Label1->setWordWrap(true);
    Label2 = label(this, QStringLiteral("Label2"), QString());
    Label3 = label(this, QStringLiteral("Label3"), QString());
    Label4 = label(this, QStringLiteral("Label4"), QStringLiteral("客服網站:"));
    Label5 = label(this, QStringLiteral("Label5"), QString());
    Label5->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    lblDisclaimer = label(this, QStringLiteral("lblDisclaimer"),
                          QStringLiteral("注意: 匯入會取代閱卷資料庫中的原有資料, "
                                         "執行前請先備份 exam.mdb。"));
    lblDisclaimer->setWordWrap(true);

    cmdOK = button(this, QStringLiteral("cmdOK"), QStringLiteral("確定"));
    cmdOK->setDefault(true);
    cmdSysInfo = button(this, QStringLiteral("cmdSysInfo"), QStringLiteral("系統資訊(&S)..."));
    Command1 = button(this, QStringLiteral("Command1"), QStringLiteral("客服網站"));

    auto *text = new QVBoxLayout;
    text->addWidget(lblTitle);
    text->addWidget(lblVersion);
    text->addSpacing(6);
    text->addWidget(lblDescription);
    text->addSpacing(6);
    text->addWidget(Label1);
    text->addWidget(Label2);
    text->addWidget(Label3);
    auto *web = new QHBoxLayout;
    web->addWidget(Label4);
    web->addWidget(Label5);
    web->addStretch();
    text->addLayout(web);

    auto *top = new QHBoxLayout;
    top->addWidget(picIcon);
    top->addSpacing(10);
    top->addLayout(text, 1);

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdSysInfo);
    buttons->addWidget(Command1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(lblDisclaimer, 1);
    bottom->addSpacing(10);
    bottom->addLayout(buttons);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(line);
    layout->addLayout(bottom);
    setMinimumWidth(460);

    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::StartSysInfo);
    connect(Command1, &QPushButton::clicked, this, &frmAbout::Command1_Click);

    pressFocusedButtonOnEnter(this);
    setContacts(ServiceContacts::builtIn());
    // Form_Load
    setWindowTitle(QStringLiteral("關於 ") + appTitle());
    lblVersion->setText(QStringLiteral("版本 ") + versionText());
    lblTitle->setText(appTitle());
}

ServiceContacts ServiceContacts::builtIn()
{
    return {QString::fromUtf8(EXAM_SERVICE_STATEMENT), QString::fromUtf8(EXAM_SERVICE_EMAIL),
            QString::fromUtf8(EXAM_SERVICE_PHONE), QString::fromUtf8(EXAM_SERVICE_SITE)};
}

void frmAbout::setContacts(const ServiceContacts &contacts)
{
    // Nothing invented: a line shows only what the build was given.
    auto show = [](QLabel *line, const QString &heading, const QString &value) {
        const QString text = value.trimmed();
        line->setText(text.isEmpty() ? QString() : heading + text);
        line->setVisible(!text.isEmpty());
    };
    show(Label1, QString(), contacts.statement);
    show(Label2, QStringLiteral("電子郵件: "), contacts.email);
    show(Label3, QStringLiteral("客服電話: "), contacts.phone);
    show(Label5, QString(), contacts.site);
    const bool site = !contacts.site.trimmed().isEmpty();
    Label4->setVisible(site);
    Command1->setVisible(site);
}

void frmAbout::StartSysInfo()
{
    if (!startSystemInfoTool())
        m_messages.show(this, texts::NoSystemInformation, MbInformation, appTitle());
}

bool frmAbout::startSystemInfoTool()
{
#ifdef Q_OS_WIN
    const QString direct = machineValue(QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"),
                                        QStringLiteral("PATH"));
    if (!direct.isEmpty())
        return QProcess::startDetached(direct, {});
    const QString folder = machineValue(
        QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location"), QStringLiteral("MSINFO"));
    const QString program = folder + QStringLiteral("\\MSINFO32.EXE");
    if (!folder.isEmpty() && QFileInfo::exists(program))
        return QProcess::startDetached(program, {});
    return false;
#else
    for (const QString &name : std::as_const(m_sysInfoPrograms)) {
        const QString program = QStandardPaths::findExecutable(name);
        if (!program.isEmpty() && QProcess::startDetached(program, {}))
            return true;
    }
    return false;
#endif
}

void frmAbout::Command1_Click()
{
    QDesktopServices::openUrl(QUrl(Label5->text()));
}

} // namespace exam::gui
