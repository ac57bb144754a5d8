/*
 * Builds the modal About box: a drawn answer-sheet picture, the program title and version, a fixed
 * description, the service contacts compiled into the build, a disclaimer and three buttons. The
 * constructor creates every widget, lays them out and connects the buttons before it fills in the
 * contacts, title and version. setContacts can be called again later to replace the built-in
 * contacts, and the site button opens whatever address siteLabel then holds. The
 * system-information button starts a platform tool: on Windows it is found through the registry,
 * elsewhere on the search path. When no tool starts, it shows an information message through the
 * shared MessageBoxes.
 */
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

// Creates a label owned by parent and named for lookup by object name. Plain text format keeps a
// contact value containing angle brackets or ampersands from being read as rich text.
QLabel *label(QWidget *parent, const QString &name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The helper's buttons are not auto-default, so Enter is answered only by the button that is
// explicitly given setDefault, which here is OK.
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
    // Reads the key below the machine hive in native format. A missing key or name gives an
    // invalid QVariant, whose toString() is the empty string that callers test for.
    QSettings registry(QStringLiteral("HKEY_LOCAL_MACHINE\\") + key, QSettings::NativeFormat);
    return registry.value(name).toString();
}
#endif

} // namespace

// These program names are only consulted off Windows. setSystemInfoPrograms can replace them at
// any time before the button is pressed.
AboutDialog::AboutDialog(MessageBoxes &messages, QWidget *parent)
    : QDialog(parent),
      m_messages(messages), m_systemInfoPrograms{QStringLiteral("hardinfo"),
                                                 QStringLiteral("hardinfo2"),
                                                 QStringLiteral("gnome-system-monitor"),
                                                 QStringLiteral("kinfocenter")}
{
    setObjectName(QStringLiteral("aboutDialog"));
    setModal(true);

    pictureLabel = new QLabel(this);
    pictureLabel->setObjectName(QStringLiteral("pictureLabel"));
    pictureLabel->setPixmap(answerSheetPicture(64));
    pictureLabel->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    titleLabel = label(this, QStringLiteral("titleLabel"), QString());
    QFont titleFont = titleLabel->font();
    // The title is scaled from the label's default font, so it stays proportional to the system
    // font; for example, 9 pt becomes 14.4 pt.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    titleFont.setBold(true);
    titleLabel->setFont(titleFont);
    versionLabel = label(this, QStringLiteral("versionLabel"), QString());
    descriptionLabel = label(this, QStringLiteral("descriptionLabel"),
                             QStringLiteral("電腦閱卷系統的資料轉換工具: 從校務行政資料庫匯入班級、"
                                            "學生、科目、教師及考試科目資料, 產生考試名單, "
                                            "並將閱卷成績匯出至校務行政資料庫或檔案。"));
    descriptionLabel->setWordWrap(true);

    statementLabel = label(this, QStringLiteral("statementLabel"), QString());
    statementLabel->setWordWrap(true);
    emailLabel = label(this, QStringLiteral("emailLabel"), QString());
    phoneLabel = label(this, QStringLiteral("phoneLabel"), QString());
    siteHeadingLabel = label(this, QStringLiteral("siteHeadingLabel"), QStringLiteral("客服網站:"));
    siteLabel = label(this, QStringLiteral("siteLabel"), QString());
    // The address can be selected and copied with the mouse, while the site button opens it.
    siteLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    disclaimerLabel = label(this, QStringLiteral("disclaimerLabel"),
                            QStringLiteral("注意: 匯入會取代閱卷資料庫中的原有資料, "
                                           "執行前請先備份 exam.mdb。"));
    disclaimerLabel->setWordWrap(true);

    okButton = button(this, QStringLiteral("okButton"), QStringLiteral("確定"));
    okButton->setDefault(true);
    systemInfoButton =
        button(this, QStringLiteral("systemInfoButton"), QStringLiteral("系統資訊(&S)..."));
    siteButton = button(this, QStringLiteral("siteButton"), QStringLiteral("客服網站"));

    auto *text = new QVBoxLayout;
    text->addWidget(titleLabel);
    text->addWidget(versionLabel);
    text->addSpacing(6);
    text->addWidget(descriptionLabel);
    text->addSpacing(6);
    text->addWidget(statementLabel);
    text->addWidget(emailLabel);
    text->addWidget(phoneLabel);
    auto *web = new QHBoxLayout;
    web->addWidget(siteHeadingLabel);
    web->addWidget(siteLabel);
    web->addStretch();
    text->addLayout(web);

    auto *top = new QHBoxLayout;
    top->addWidget(pictureLabel);
    top->addSpacing(10);
    top->addLayout(text, 1);

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(okButton);
    buttons->addWidget(systemInfoButton);
    buttons->addWidget(siteButton);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(disclaimerLabel, 1);
    bottom->addSpacing(10);
    bottom->addLayout(buttons);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(line);
    layout->addLayout(bottom);
    setMinimumWidth(460);

    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(systemInfoButton, &QPushButton::clicked, this, &AboutDialog::showSystemInfo);
    connect(siteButton, &QPushButton::clicked, this, &AboutDialog::openSite);

    pressFocusedButtonOnEnter(this);
    // The built-in contacts are applied here, so a build given no contacts starts with those rows
    // hidden instead of blank. The title and version come from the shared helpers, the same texts
    // the main window shows.
    setContacts(ServiceContacts::builtIn());
    setWindowTitle(QStringLiteral("關於 ") + appTitle());
    versionLabel->setText(QStringLiteral("版本 ") + versionText());
    titleLabel->setText(appTitle());
}

ServiceContacts ServiceContacts::builtIn()
{
    // Each macro is decoded as UTF-8, so the build settings may carry Chinese text. An empty macro
    // gives an empty string, which setContacts hides.
    return {QString::fromUtf8(EXAM_SERVICE_STATEMENT), QString::fromUtf8(EXAM_SERVICE_EMAIL),
            QString::fromUtf8(EXAM_SERVICE_PHONE), QString::fromUtf8(EXAM_SERVICE_SITE)};
}

void AboutDialog::setContacts(const ServiceContacts &contacts)
{
    // Nothing invented: a line shows only what the build was given.
    auto show = [](QLabel *line, const QString &heading, const QString &value) {
        const QString text = value.trimmed();
        line->setText(text.isEmpty() ? QString() : heading + text);
        line->setVisible(!text.isEmpty());
    };
    show(statementLabel, QString(), contacts.statement);
    show(emailLabel, QStringLiteral("電子郵件: "), contacts.email);
    show(phoneLabel, QStringLiteral("客服電話: "), contacts.phone);
    show(siteLabel, QString(), contacts.site);
    // The heading and button use the same trimmed test as siteLabel, so all three appear or vanish
    // together.
    const bool site = !contacts.site.trimmed().isEmpty();
    siteHeadingLabel->setVisible(site);
    siteButton->setVisible(site);
}

void AboutDialog::showSystemInfo()
{
    // The message appears only when no tool could be started, and it carries the application
    // title.
    if (!startSystemInfoTool())
        m_messages.show(this, texts::NoSystemInformation, MbInformation, appTitle());
}

bool AboutDialog::startSystemInfoTool()
{
#ifdef Q_OS_WIN
    // The MSINFO PATH value is a full path to the tool. When it is present, its start result is
    // returned as is, even on failure, without trying the folder value.
    const QString direct = machineValue(QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"),
                                        QStringLiteral("PATH"));
    if (!direct.isEmpty())
        return QProcess::startDetached(direct, {});
    // Otherwise the executable name is appended to the Shared Tools Location folder. The program
    // is started only if that file exists; an empty folder would give a bare relative name, so it
    // is rejected first.
    const QString folder = machineValue(
        QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location"), QStringLiteral("MSINFO"));
    const QString program = folder + QStringLiteral("\\MSINFO32.EXE");
    if (!folder.isEmpty() && QFileInfo::exists(program))
        return QProcess::startDetached(program, {});
    return false;
#else
    // Tries the names in list order. A name that is not on the search path, or a program that
    // fails to start, moves on to the next. The first program that starts ends the search, and an
    // empty list gives false.
    for (const QString &name : std::as_const(m_systemInfoPrograms)) {
        const QString program = QStandardPaths::findExecutable(name);
        if (!program.isEmpty() && QProcess::startDetached(program, {}))
            return true;
    }
    return false;
#endif
}

void AboutDialog::openSite()
{
    // siteLabel holds the trimmed address with no heading, so its text is the URL itself. Whether
    // openUrl succeeded is not checked.
    QDesktopServices::openUrl(QUrl(siteLabel->text()));
}

} // namespace exam::gui
