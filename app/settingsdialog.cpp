#include "app/settingsdialog.h"

#include "app/apptitle.h"
#include "app/messagebox.h"
#include "app/windowhelpers.h"
#include "db/session.h"
#include "settings/blanks.h"
#include "settings/numeric.h"
#include "transfer/texts.h"
#include "transfer/transferui.h"
#include "transfer/unexportedscores.h"

#include <cmath>
#include <QApplication>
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

// A row of `form`: `field` with its label, which the settings-file errors also name it by.
void addLabelledRow(QFormLayout *form, QWidget *parent, const QString &labelName,
                    const QString &text, QWidget *field)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(labelName);
    label->setBuddy(field);
    form->addRow(label, field);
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

SettingsDialog::SettingsDialog(Session &session, MessageBoxes &messages, QWidget *parent)
    : QDialog(parent), m_session(session), m_messages(messages)
{
    setObjectName(QStringLiteral("settingsDialog"));
    setWindowTitle(QStringLiteral("參數設定"));
    setModal(true);

    adminPasswordEdit = textBox(this, QStringLiteral("adminPasswordEdit"), true);
    schoolYearEdit = textBox(this, QStringLiteral("schoolYearEdit"));
    semesterCombo = new QComboBox(this);
    semesterCombo->setObjectName(QStringLiteral("semesterCombo"));
    semesterCombo->addItems({QStringLiteral("1.第一學期"), QStringLiteral("2.第二學期")});
    assessmentCombo = new QComboBox(this);
    assessmentCombo->setObjectName(QStringLiteral("assessmentCombo"));
    dedicatedOperatorCheck = new QCheckBox(QStringLiteral("專人操作"), this);
    dedicatedOperatorCheck->setObjectName(QStringLiteral("dedicatedOperatorCheck"));

    auto *term = new QFormLayout;
    addLabelledRow(term, this, QStringLiteral("adminPasswordLabel"),
                   QStringLiteral("系統管理者密碼"), adminPasswordEdit);
    addLabelledRow(term, this, QStringLiteral("schoolYearLabel"), QStringLiteral("學年"),
                   schoolYearEdit);
    addLabelledRow(term, this, QStringLiteral("semesterLabel"), QStringLiteral("學期"),
                   semesterCombo);
    addLabelledRow(term, this, QStringLiteral("assessmentLabel"), QStringLiteral("校務行政考試別"),
                   assessmentCombo);
    term->addRow(QString(), dedicatedOperatorCheck);

    databaseGroup = new QGroupBox(QStringLiteral("資料庫資訊"), this);
    databaseGroup->setObjectName(QStringLiteral("databaseGroup"));
    dataSourceEdit = textBox(databaseGroup, QStringLiteral("dataSourceEdit"));
    databaseNameEdit = textBox(databaseGroup, QStringLiteral("databaseNameEdit"));
    userEdit = textBox(databaseGroup, QStringLiteral("userEdit"));
    passwordEdit = textBox(databaseGroup, QStringLiteral("passwordEdit"), true);
    webDatabaseEdit = textBox(databaseGroup, QStringLiteral("webDatabaseEdit"));
    auto *database = new QFormLayout(databaseGroup);
    addLabelledRow(database, databaseGroup, QStringLiteral("dataSourceLabel"),
                   QStringLiteral("Data Source Name"), dataSourceEdit);
    addLabelledRow(database, databaseGroup, QStringLiteral("databaseNameLabel"),
                   QStringLiteral("資料庫名稱"), databaseNameEdit);
    addLabelledRow(database, databaseGroup, QStringLiteral("userLabel"),
                   QStringLiteral("使用者帳號"), userEdit);
    addLabelledRow(database, databaseGroup, QStringLiteral("passwordLabel"),
                   QStringLiteral("使用者密碼"), passwordEdit);
    addLabelledRow(database, databaseGroup, QStringLiteral("webDatabaseLabel"),
                   QStringLiteral("WEB 資料庫名稱"), webDatabaseEdit);

    classCodingGroup = new QGroupBox(QStringLiteral("班級代號編碼方式"), this);
    classCodingGroup->setObjectName(QStringLiteral("classCodingGroup"));
    vocationalCodingRadio =
        new QRadioButton(QStringLiteral("高職班號(年級+科別+班別各1碼)"), classCodingGroup);
    vocationalCodingRadio->setObjectName(QStringLiteral("vocationalCodingRadio"));
    seniorHighCodingRadio =
        new QRadioButton(QStringLiteral("高中班號(年級1碼+班別2碼)"), classCodingGroup);
    seniorHighCodingRadio->setObjectName(QStringLiteral("seniorHighCodingRadio"));
    vocationalCodingRadio->setChecked(true);
    auto *coding = new QVBoxLayout(classCodingGroup);
    coding->addWidget(vocationalCodingRadio);
    coding->addWidget(seniorHighCodingRadio);
    // Neither is stored nor used: greyed, so that nobody types a value that would be gone at the
    // next opening.
    QWidget *webDatabaseLabel = findChild<QLabel *>(QStringLiteral("webDatabaseLabel"));
    for (QWidget *unused : {webDatabaseLabel, static_cast<QWidget *>(webDatabaseEdit),
                            static_cast<QWidget *>(classCodingGroup)}) {
        unused->setEnabled(false);
        unused->setToolTip(texts::SettingUnused);
    }

    saveButton = new QPushButton(QStringLiteral("存入離開"), this);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    discardButton = new QPushButton(QStringLiteral("放棄離開"), this);
    discardButton->setObjectName(QStringLiteral("discardButton"));
    saveButton->setAutoDefault(false);
    discardButton->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(saveButton);
    buttons->addWidget(discardButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(term);
    layout->addWidget(databaseGroup);
    layout->addWidget(classCodingGroup);
    layout->addLayout(buttons);
    // Resizable, with the fields of the database frame wide enough for a path.
    for (QLineEdit *path : {dataSourceEdit, databaseNameEdit, webDatabaseEdit})
        path->setMinimumWidth(path->fontMetrics().averageCharWidth() * 40);
    setSizeGripEnabled(true);

    connect(saveButton, &QPushButton::clicked, this, &SettingsDialog::save);
    connect(discardButton, &QPushButton::clicked, this, &QDialog::reject);

    pressFocusedButtonOnEnter(this);

    fillAssessmentList();
}

void SettingsDialog::fillAssessmentList()
{
    assessmentCombo->clear();
    assessmentCombo->addItem(QStringLiteral("0.不啟用"));
    for (int n = 1; n <= 3; ++n)
        assessmentCombo->addItem(QString::number(n) + QLatin1Char('.') +
                                 m_session.examNames[n - 1]);
}

void SettingsDialog::setConnectionOnly()
{
    const std::initializer_list<QWidget *> termFields{
        adminPasswordEdit,     schoolYearEdit,        semesterCombo,         assessmentCombo,
        seniorHighCodingRadio, vocationalCodingRadio, dedicatedOperatorCheck};
    for (QWidget *control : termFields)
        control->setEnabled(false);
}

void SettingsDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        showCurrentSettings();
}

void SettingsDialog::showCurrentSettings()
{
    adminPasswordEdit->setText(m_session.adminPassword);
    schoolYearEdit->setText(trimmedBlanks(m_session.schoolYear));
    // A stored value without a list item shows no selection, and saving keeps it.
    semesterCombo->setCurrentIndex(listIndexOf(m_session.semester, -1, semesterCombo->count()));
    dataSourceEdit->setText(trimmedBlanks(m_session.dataSourceName));
    databaseNameEdit->setText(trimmedBlanks(m_session.databaseName));
    userEdit->setText(trimmedBlanks(m_session.databaseUser));
    // As stored: the field is saved exactly as it stands, so a trimmed display would take a
    // password's edge blanks away at the next save of any other field.
    passwordEdit->setText(m_session.databasePassword);
    assessmentCombo->setCurrentIndex(
        listIndexOf(m_session.examNumber, 0, assessmentCombo->count()));
    dedicatedOperatorCheck->setChecked(m_session.dedicatedOperator >= 1);
}

void SettingsDialog::save()
{
    // What was in force before: a save that fails changes nothing, so abandoning keeps it.
    const Settings before = m_session;
    m_session.adminPassword = trimmedBlanks(adminPasswordEdit->text());
    // Full-width digits are the digits they show. A year that is no number would make every
    // transfer read year 000 and name the score file after it: it is refused (not where the
    // field cannot be edited, at start-up, so that the connection can still be saved).
    m_session.schoolYear = withAsciiDigits(trimmedBlanks(schoolYearEdit->text()));
    if (schoolYearEdit->isEnabled() && !isSchoolYear(m_session.schoolYear)) {
        static_cast<Settings &>(m_session) = before;
        m_messages.show(this, texts::SettingsYearNotNumber, MbCritical, appTitle());
        schoolYearEdit->setFocus();
        return;
    }
    if (semesterCombo->currentIndex() >= 0)
        m_session.semester = QString::number(semesterCombo->currentIndex() + 1);
    m_session.dataSourceName = trimmedBlanks(dataSourceEdit->text());
    m_session.databaseName = trimmedBlanks(databaseNameEdit->text());
    m_session.databaseUser = trimmedBlanks(userEdit->text());
    m_session.databasePassword = passwordEdit->text();
    if (assessmentCombo->currentIndex() >= 0) {
        const QString item = assessmentCombo->currentText();
        m_session.examNumber = item.left(1);
        m_session.examName = item.mid(2);
    }
    m_session.dedicatedOperator = dedicatedOperatorCheck->isChecked() ? 1 : 0;

    // A value the file cannot keep is refused before the question below, so that a Yes is
    // never followed by a refusal and the same question at the next save.
    const QString file = m_session.settingsFile();
    QString error;
    if (!settingsStorable(m_session, &error)) {
        static_cast<Settings &>(m_session) = before;
        showSaveFailure(file, error);
        return;
    }
    if (!confirmScoresGoElsewhere(before)) {
        static_cast<Settings &>(m_session) = before;
        return;
    }
    if (!saveSettingsFile(file, m_session, &error)) {
        static_cast<Settings &>(m_session) = before;
        showSaveFailure(file, error);
        return;
    }
    emit settingsSaved();
    accept();
}

void SettingsDialog::showSaveFailure(const QString &file, QString error)
{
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
}

bool SettingsDialog::confirmScoresGoElsewhere(const Settings &before)
{
    // At start-up only the connection can be changed: the term fields are greyed.
    const bool termEditable = schoolYearEdit->isEnabled();
    const bool yearChanged =
        termEditable && threeDigitYear(before.schoolYear) != threeDigitYear(m_session.schoolYear);
    const bool semesterChanged =
        termEditable && trimmedBlanks(before.semester) != trimmedBlanks(m_session.semester);
    // Data source names are looked up regardless of case; a catalog's case may name another.
    const bool dataSourceChanged =
        trimmedBlanks(before.dataSourceName)
            .compare(trimmedBlanks(m_session.dataSourceName), Qt::CaseInsensitive) != 0;
    const bool catalogChanged =
        trimmedBlanks(before.databaseName) != trimmedBlanks(m_session.databaseName);
    const bool termChanged = yearChanged || semesterChanged;
    // Without a data source, before or now, no export went or can go anywhere else.
    const bool schoolChanged = (dataSourceChanged || catalogChanged) &&
                               !trimmedBlanks(before.dataSourceName).isEmpty() &&
                               !trimmedBlanks(m_session.dataSourceName).isEmpty();
    if (!termChanged && !schoolChanged)
        return true;

    // A file the marking program holds is waited for: the pointer says so.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto waiting = unexportedScoreRows(m_session.markingConnection());
    QApplication::restoreOverrideCursor();
    QString question = texts::UnexportedUnknown;
    if (waiting) {
        QStringList parts;
        for (int i = 0; i < 3; ++i) {
            if ((*waiting)[i] > 0)
                parts << texts::UnexportedRowsOf.arg(m_session.examNames[i],
                                                     QString::number((*waiting)[i]));
        }
        if (parts.isEmpty())
            return true;
        question = texts::UnexportedBeforeChange.arg(parts.join(QStringLiteral("、")));
    }
    if (termChanged) {
        question += waiting ? texts::TermChangeEffect.arg(trimmedBlanks(before.schoolYear),
                                                          trimmedBlanks(before.semester),
                                                          trimmedBlanks(m_session.schoolYear),
                                                          trimmedBlanks(m_session.semester))
                            : texts::TermChangeEffectIfAny;
    }
    if (schoolChanged) {
        const auto name = [](const Settings &s) {
            const QString catalog = trimmedBlanks(s.databaseName);
            const QString source = trimmedBlanks(s.dataSourceName);
            return catalog.isEmpty() ? texts::SchoolDatabaseName.arg(source)
                                     : texts::SchoolDatabaseNameInCatalog.arg(source, catalog);
        };
        question += waiting ? texts::SchoolChangeEffect.arg(name(before), name(m_session))
                            : texts::SchoolChangeEffectIfAny;
    }
    question += texts::ChangeAnyway;
    // Enter keeps what was saved before: No is the default.
    if (m_messages.show(this, question, MbYesNoExclamation | MbDefaultButton2, appTitle()) == IdYes)
        return true;
    // Back to the first field that changed.
    const std::pair<bool, QWidget *> fields[] = {
        {yearChanged, schoolYearEdit},
        {semesterChanged, semesterCombo},
        {schoolChanged && dataSourceChanged, dataSourceEdit},
        {schoolChanged && catalogChanged, databaseNameEdit}};
    for (const auto &[changed, field] : fields) {
        if (changed) {
            field->setFocus();
            break;
        }
    }
    return false;
}

QList<std::pair<QString, QWidget *>> SettingsDialog::fieldsByKey() const
{
    return {{QStringLiteral("SERVER"), dataSourceEdit},
            {QStringLiteral("DATABASENAME"), databaseNameEdit},
            {QStringLiteral("USER"), userEdit},
            {QStringLiteral("PASSWD"), passwordEdit},
            {QStringLiteral("SYEAR"), schoolYearEdit},
            {QStringLiteral("SSEMESTER"), semesterCombo},
            {QStringLiteral("SEXAMNO"), assessmentCombo},
            {QStringLiteral("SEXAMNAME"), assessmentCombo},
            {QStringLiteral("SINGLE"), dedicatedOperatorCheck},
            {QStringLiteral("ADMPASSWD"), adminPasswordEdit}};
}

QString SettingsDialog::fieldLabel(QWidget *field) const
{
    if (field == dedicatedOperatorCheck)
        return dedicatedOperatorCheck->text();
    for (QLabel *label : findChildren<QLabel *>()) {
        if (label->buddy() == field)
            return label->text();
    }
    return field->objectName();
}

} // namespace exam::gui
