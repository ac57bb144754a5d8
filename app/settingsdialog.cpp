#include "app/settingsdialog.h"

#include "app/apptitle.h"
#include "app/messagebox.h"
#include "app/windowhelpers.h"
#include "db/session.h"
#include "settings/blanks.h"
#include "settings/numeric.h"
#include "transfer/texts.h"
#include "transfer/transferui.h"

#include <cmath>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>

namespace exam::gui {

namespace {

QLineEdit *textBox(QWidget *parent, const QString &name, bool masked = false)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    if (masked) {
        box->setEchoMode(QLineEdit::Password);
        box->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    }
    return box;
}

QLabel *caption(QWidget *parent, const QString &name, const QString &text, QWidget *field)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setBuddy(field);
    return label;
}

// The list position for a stored number, or -1 when the list has no such item.
int listIndexOf(const QString &stored, int offset, int count)
{
    const double position = leadingNumber(stored) + offset;
    if (position != std::floor(position) || position < 0 || position >= count)
        return -1;
    return int(position);
}

} // namespace

frmPara::frmPara(Session &session, MessageBoxes &messages, QWidget *parent)
    : QDialog(parent), m_session(session), m_messages(messages)
{
    setObjectName(QStringLiteral("frmPara"));
    setWindowTitle(QStringLiteral("參數設定"));
    setModal(true);

    Text1 = textBox(this, QStringLiteral("Text1"), true);
    Text2 = textBox(this, QStringLiteral("Text2"));
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->addItems({QStringLiteral("1.第一學期"), QStringLiteral("2.第二學期")});
    Combo2 = new QComboBox(this);
    Combo2->setObjectName(QStringLiteral("Combo2"));
    Check1 = new QCheckBox(QStringLiteral("專人操作"), this);
    Check1->setObjectName(QStringLiteral("Check1"));

    auto *term = new QFormLayout;
    term->addRow(caption(this, QStringLiteral("Label1"), QStringLiteral("系統管理者密碼"), Text1),
                 Text1);
    term->addRow(caption(this, QStringLiteral("Label2"), QStringLiteral("學年"), Text2), Text2);
    term->addRow(caption(this, QStringLiteral("Label3"), QStringLiteral("學期"), Combo1), Combo1);
    term->addRow(caption(this, QStringLiteral("Label4"), QStringLiteral("校務行政考試別"), Combo2),
                 Combo2);
    term->addRow(QString(), Check1);

    Frame1 = new QGroupBox(QStringLiteral("資料庫資訊"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Text3 = textBox(Frame1, QStringLiteral("Text3"));
    Text4 = textBox(Frame1, QStringLiteral("Text4"));
    Text5 = textBox(Frame1, QStringLiteral("Text5"));
    Text6 = textBox(Frame1, QStringLiteral("Text6"), true);
    Text7 = textBox(Frame1, QStringLiteral("Text7"));
    auto *database = new QFormLayout(Frame1);
    database->addRow(
        caption(Frame1, QStringLiteral("Label5"), QStringLiteral("Data Source Name"), Text3),
        Text3);
    database->addRow(caption(Frame1, QStringLiteral("Label6"), QStringLiteral("資料庫名稱"), Text4),
                     Text4);
    database->addRow(caption(Frame1, QStringLiteral("Label7"), QStringLiteral("使用者帳號"), Text5),
                     Text5);
    database->addRow(caption(Frame1, QStringLiteral("Label8"), QStringLiteral("使用者密碼"), Text6),
                     Text6);
    database->addRow(
        caption(Frame1, QStringLiteral("Label9"), QStringLiteral("WEB 資料庫名稱"), Text7), Text7);

    Frame2 = new QGroupBox(QStringLiteral("班級代號編碼方式"), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Option2 = new QRadioButton(QStringLiteral("高職班號(年級+科別+班別各1碼)"), Frame2);
    Option2->setObjectName(QStringLiteral("Option2"));
    Option1 = new QRadioButton(QStringLiteral("高中班號(年級1碼+班別2碼)"), Frame2);
    Option1->setObjectName(QStringLiteral("Option1"));
    Option2->setChecked(true);
    auto *coding = new QVBoxLayout(Frame2);
    coding->addWidget(Option2);
    coding->addWidget(Option1);

    Command4 = new QPushButton(QStringLiteral("存入離開"), this);
    Command4->setObjectName(QStringLiteral("Command4"));
    Command2 = new QPushButton(QStringLiteral("放棄離開"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command4->setAutoDefault(false);
    Command2->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command4);
    buttons->addWidget(Command2);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(term);
    layout->addWidget(Frame1);
    layout->addWidget(Frame2);
    layout->addLayout(buttons);
    // Resizable, with the fields of the database frame wide enough for a path.
    for (QLineEdit *path : {Text3, Text4, Text7})
        path->setMinimumWidth(path->fontMetrics().averageCharWidth() * 40);
    setSizeGripEnabled(true);

    connect(Command4, &QPushButton::clicked, this, &frmPara::Command4_Click);
    connect(Command2, &QPushButton::clicked, this, &frmPara::Command2_Click);

    pressFocusedButtonOnEnter(this);

    Form_Load();
}

void frmPara::Form_Load()
{
    Combo2->clear();
    Combo2->addItem(QStringLiteral("0.不啟用"));
    for (int n = 1; n <= 3; ++n)
        Combo2->addItem(QString::number(n) + QLatin1Char('.') + m_session.ExamNames[n - 1]);
}

void frmPara::setConnectionOnly()
{
    for (QWidget *control : {static_cast<QWidget *>(Text1), static_cast<QWidget *>(Text2),
                             static_cast<QWidget *>(Combo1), static_cast<QWidget *>(Combo2),
                             static_cast<QWidget *>(Option1), static_cast<QWidget *>(Option2),
                             static_cast<QWidget *>(Check1)})
        control->setEnabled(false);
}

void frmPara::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        Form_Activate();
}

void frmPara::Form_Activate()
{
    Text1->setText(m_session.AdminPassword);
    Text2->setText(trimmedBlanks(m_session.SchoolYear));
    // A stored value without a list item shows no selection, and saving keeps it.
    Combo1->setCurrentIndex(listIndexOf(m_session.Semester, -1, Combo1->count()));
    Text3->setText(trimmedBlanks(m_session.ServerName));
    Text4->setText(trimmedBlanks(m_session.DatabaseName));
    Text5->setText(trimmedBlanks(m_session.DbUser));
    Text6->setText(trimmedBlanks(m_session.DbPassword));
    Combo2->setCurrentIndex(listIndexOf(m_session.ExamNo, 0, Combo2->count()));
    Check1->setChecked(m_session.DedicatedOperator >= 1);
}

void frmPara::Command4_Click()
{
    // What was in force before: a save that fails changes nothing, so abandoning keeps it.
    const Settings before = m_session;
    m_session.AdminPassword = trimmedBlanks(Text1->text());
    m_session.SchoolYear = trimmedBlanks(Text2->text());
    if (Combo1->currentIndex() >= 0)
        m_session.Semester = QString::number(Combo1->currentIndex() + 1);
    m_session.ServerName = trimmedBlanks(Text3->text());
    m_session.DatabaseName = trimmedBlanks(Text4->text());
    m_session.DbUser = trimmedBlanks(Text5->text());
    m_session.DbPassword = Text6->text();
    if (Combo2->currentIndex() >= 0) {
        const QString item = Combo2->currentText();
        m_session.ExamNo = item.left(1);
        m_session.ExamName = item.mid(2);
    }
    m_session.DedicatedOperator = Check1->isChecked() ? 1 : 0;

    const QString file = m_session.settingsFile();
    QString error;
    if (!saveSettingsFile(file, m_session, &error)) {
        static_cast<Settings &>(m_session) = before;
        // The reason names the settings key; the user knows the field by its label.
        QWidget *field = nullptr;
        for (const auto &[key, control] : fieldsByKey()) {
            const QString keyed = key + QStringLiteral(" 的內容");
            if (error.startsWith(keyed)) {
                const QString label = fieldLabel(control);
                error.replace(0, keyed.size(), QStringLiteral("「%1」的內容").arg(label));
                field = control;
                break;
            }
        }
        m_messages.show(this, texts::SettingsWriteFailed.arg(QDir::toNativeSeparators(file), error),
                        MbCritical, appTitle());
        // The dialog stays open with what was typed, for a correction or for 放棄離開.
        if (field && field->isEnabled())
            field->setFocus();
        return;
    }
    emit settingsSaved();
    accept();
}

QList<std::pair<QString, QWidget *>> frmPara::fieldsByKey() const
{
    return {{QStringLiteral("SERVER"), Text3},   {QStringLiteral("DATABASENAME"), Text4},
            {QStringLiteral("USER"), Text5},     {QStringLiteral("PASSWD"), Text6},
            {QStringLiteral("SYEAR"), Text2},    {QStringLiteral("SSEMESTER"), Combo1},
            {QStringLiteral("SEXAMNO"), Combo2}, {QStringLiteral("SEXAMNAME"), Combo2},
            {QStringLiteral("SINGLE"), Check1},  {QStringLiteral("ADMPASSWD"), Text1}};
}

QString frmPara::fieldLabel(QWidget *field) const
{
    if (field == Check1)
        return Check1->text();
    for (QLabel *label : findChildren<QLabel *>()) {
        if (label->buddy() == field)
            return label->text();
    }
    return field->objectName();
}

void frmPara::Command2_Click()
{
    reject();
}

} // namespace exam::gui
