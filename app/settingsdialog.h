#pragma once
// The parameter settings dialog: edits every value of the settings file. Saving rewrites the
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
}

namespace exam::gui {

class MessageBoxes;

class frmPara : public QDialog
{
    Q_OBJECT
public:
    frmPara(Session &session, MessageBoxes &messages, QWidget *parent = nullptr);

    // The start-up retry path: only the fields of the database frame stay editable.
    void setConnectionOnly();

    // Copies the current settings into the controls (done on every show).
    void Form_Activate();

    QLineEdit *Text1 = nullptr;  // administrator password
    QLineEdit *Text2 = nullptr;  // school year
    QComboBox *Combo1 = nullptr; // semester
    QComboBox *Combo2 = nullptr; // assessment
    QCheckBox *Check1 = nullptr; // dedicated operator
    QGroupBox *Frame1 = nullptr; // 資料庫資訊
    QLineEdit *Text3 = nullptr;  // data source name
    QLineEdit *Text4 = nullptr;  // database name
    QLineEdit *Text5 = nullptr;  // user
    QLineEdit *Text6 = nullptr;  // password
    QLineEdit *Text7 = nullptr;  // web database name, shown only
    QGroupBox *Frame2 = nullptr; // 班級代號編碼方式
    QRadioButton *Option1 = nullptr;
    QRadioButton *Option2 = nullptr;
    QPushButton *Command4 = nullptr; // save and close
    QPushButton *Command2 = nullptr; // close without saving

signals:
    // The settings were taken and written (or the write failed and was reported).
    void settingsSaved();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Form_Load();
    void Command4_Click();
    void Command2_Click();
    // The controls by the settings key they are saved under, and the label a control shows.
    QList<std::pair<QString, QWidget *>> fieldsByKey() const;
    QString fieldLabel(QWidget *field) const;

    Session &m_session;
    MessageBoxes &m_messages;
};

} // namespace exam::gui
