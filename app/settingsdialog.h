#pragma once
// The settings dialog: edits every value of the settings file. Saving rewrites the
// file and tells the main window to relabel its exam-data menu.
#include <QDialog>
#include <QList>
#include <utility>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace exam {
class Session;
struct Settings;
}

namespace exam::gui {

class MessageBoxes;

class SettingsDialog : public QDialog
{
    Q_OBJECT
public:
    SettingsDialog(Session &session, MessageBoxes &messages, QWidget *parent = nullptr);

    // The start-up retry path: only the fields of the database frame stay editable.
    void setConnectionOnly();

    // Copies the current settings into the controls (done on every show).
    void showCurrentSettings();

    QLineEdit *adminPasswordEdit = nullptr;
    QLineEdit *schoolYearEdit = nullptr;
    QComboBox *semesterCombo = nullptr;
    QComboBox *assessmentCombo = nullptr;
    QCheckBox *dedicatedOperatorCheck = nullptr;
    QGroupBox *databaseGroup = nullptr; // 資料庫資訊
    QLineEdit *dataSourceEdit = nullptr;
    QLineEdit *databaseNameEdit = nullptr;
    QLineEdit *userEdit = nullptr;
    QLineEdit *passwordEdit = nullptr;
    QLineEdit *webDatabaseEdit = nullptr;  // shown only
    QGroupBox *classCodingGroup = nullptr; // 班級代號編碼方式
    QRadioButton *seniorHighCodingRadio = nullptr;
    QRadioButton *vocationalCodingRadio = nullptr;
    QPushButton *saveButton = nullptr;    // save and close
    QPushButton *discardButton = nullptr; // close without saving

signals:
    // The settings were taken and written (or the write failed and was reported).
    void settingsSaved();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fillAssessmentList();
    void save();
    // Whether a new school year or semester, or another school database, may be saved: asked
    // when the rosters hold scores not exported yet, which the next export would send into the
    // new term's records or the other database. No puts the focus on the first changed field.
    bool confirmScoresGoElsewhere(const Settings &before);
    // Says why the settings were not saved, the field by its label, and puts the focus there.
    void showSaveFailure(const QString &file, QString error);
    // The controls by the settings key they are saved under, and the label a control shows.
    QList<std::pair<QString, QWidget *>> fieldsByKey() const;
    QString fieldLabel(QWidget *field) const;

    Session &m_session;
    MessageBoxes &m_messages;
};

} // namespace exam::gui
